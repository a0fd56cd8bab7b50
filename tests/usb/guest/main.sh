#!/bin/bash
# The rig's guest side: runs the flows named in OUT/plan, one folder each under OUT,
# then writes OUT/done. Runs as root inside the virtual machine.
out=$1
ROOT=$(cd "$(dirname "$0")/../../.." && pwd)
export ROOT
export HOME=/root XDG_RUNTIME_DIR=/run/user/0 ASAN_OPTIONS=detect_leaks=0
mkdir -p "$XDG_RUNTIME_DIR"
# Settings the host passed on (RIG_*: other programs, Wine's debug channels).
[[ -f "$out/env" ]] && source "$out/env"
source "$ROOT/tests/usb/guest/gadget.sh"
source "$ROOT/tests/usb/guest/lumivar-flows.sh"
[[ -f "$ROOT/tests/usb/guest/wine-flows.sh" ]] && source "$ROOT/tests/usb/guest/wine-flows.sh"

echo "guest: kernel $(uname -r), UDC $GADGET_UDC"
# What runs in the guest, every 15 s, for looking into a flow that hangs.
(while sleep 15; do { echo "== $(cut -d' ' -f1 /proc/uptime)"; ps -eo pid,stat,time,args | grep -v ' \[' ; } >>"$out/processes"; done) &
while read -r flow; do
  [[ -n "$flow" ]] || continue
  start=$EPOCHREALTIME
  echo "guest: flow $flow"
  "flow_${flow//-/_}" "$out/$flow" >"$out/$flow.log" 2>&1
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f\n", b - a }' >"$out/$flow.seconds"
  echo "guest: flow $flow took $(cat "$out/$flow.seconds") s"
done <"$out/plan"
echo ok >"$out/done"
