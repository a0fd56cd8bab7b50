# Sourced in the rig's guest: the flows of the `lumivar` command against the gadget.
# Each flow writes into its own folder: what each command printed and returned and how
# long it took (cmd-NAME.out/.err/.rc/.ms), the bridge's state and frame log, and
# anything the keyboard interface received. The host judges them (tests/usb/checks.sh).

LUMIVAR=$ROOT/build/native/bin/lumivar
BRIDGE=$ROOT/build/native/bin/lumivar_gadget_bridge

# bridge_start DIR [bridge options...]: the controller behind the gadget, already plugged.
bridge_start() {
  local dir=$1; shift
  "$BRIDGE" --device /dev/hidg1 --udc-file "$GADGET/UDC" --udc "$GADGET_UDC" \
    --state "$dir/controller.state" --frames "$dir/controller.frames" "$@" 2>>"$dir/bridge.log" &
  BRIDGE_PID=$!
  # The keyboard's device side: whatever the host writes there is kept, so that the
  # check sees whether a command wrote to it (the kernel itself sets its LEDs).
  cat /dev/hidg0 >"$dir/keyboard.received" 2>/dev/null &
  KEYBOARD_PID=$!
}

bridge_stop() {
  kill "$BRIDGE_PID" "$KEYBOARD_PID" 2>/dev/null
  wait "$BRIDGE_PID" 2>/dev/null
  wait "$KEYBOARD_PID" 2>/dev/null
}

# flow_begin DIR SERIAL [bridge options...]: a fresh gadget and controller for one flow.
flow_begin() {
  local dir=$1 serial=$2; shift 2
  mkdir -p "$dir"
  gadget_remove
  gadget_create "$serial"
  gadget_plug
  wait_for_controller 90 || echo "the controller's hidraw node did not appear" >>"$dir/rig.errors"
  bridge_start "$dir" "$@"
}

flow_end() { bridge_stop; gadget_remove; }

# lumivar_run DIR NAME args...: runs one command and keeps what it did.
lumivar_run() {
  local dir=$1 name=$2; shift 2
  local start=$EPOCHREALTIME rc=0 before keyboard
  before=$(frames_logged "$dir")
  keyboard=$(keyboard_bytes "$dir")
  timeout 120 "$LUMIVAR" "$@" >"$dir/cmd-$name.out" 2>"$dir/cmd-$name.err" </dev/null || rc=$?
  echo "$rc" >"$dir/cmd-$name.rc"
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%d\n", (b - a) * 1000 }' >"$dir/cmd-$name.ms"
  frames_since "$dir" "$before" >"$dir/cmd-$name.frames"
  echo $(($(keyboard_bytes "$dir") - keyboard)) >"$dir/cmd-$name.keyboard"
}

# What the keyboard's interface received apart from the LED reports the kernel sends
# it whenever it binds the keyboard (one byte, 0 with every LED off). A report of
# lumivar's would start with 0x3F.
keyboard_bytes() { tr -d '\0' <"$1/keyboard.received" 2>/dev/null | wc -c; }

frames_logged() { wc -l <"$1/controller.frames" 2>/dev/null || echo 0; }

# The frames the controller logged after the first N, once the bridge has caught up.
frames_since() {  # dir N
  sleep 0.3
  tail -n "+$(($2 + 1))" "$1/controller.frames" 2>/dev/null
}

# Every command, on a controller with a serial number behind a keyboard interface.
flow_commands() {
  local d=$1
  flow_begin "$d" KADU-0001
  lumivar_run "$d" status status
  lumivar_run "$d" status-json status --json
  lumivar_run "$d" off set --off
  lumivar_run "$d" fade-while-off set --mode FADE
  lumivar_run "$d" on set --on
  lumivar_run "$d" breathe set --location 0 --mode BREATHE --level 5 --color red
  lumivar_run "$d" edge set --location 1 --mode STATIC --color "#00ff00"
  lumivar_run "$d" after-set status --json
  lumivar_run "$d" apply-saved apply-saved
  lumivar_run "$d" reset reset
  lumivar_run "$d" after-reset status --json
  flow_end
}

# Firmware through the real stack: the image arrives byte for byte and runs.
flow_firmware() {
  local d=$1
  flow_begin "$d" KADU-0001
  # 48 KiB: a version tag near the start, then bytes of every value.
  { printf 'KADU-FW-VERSION:2.0.0\0'; head -c 49130 /dev/urandom; } >"$d/image.bin"
  lumivar_run "$d" firmware firmware --yes "$d/image.bin"
  lumivar_run "$d" after status --json
  flow_end
}

# Unplugged while idle, plugged back: the command finds it again on its new node.
flow_replug() {
  local d=$1
  flow_begin "$d" KADU-0001
  lumivar_run "$d" before status --json
  gadget_unplug
  wait_for_no_controller 60 || echo "the hidraw node stayed after the unplug" >>"$d/rig.errors"
  lumivar_run "$d" unplugged status
  gadget_plug
  wait_for_controller 90 || echo "the hidraw node did not come back" >>"$d/rig.errors"
  lumivar_run "$d" after status --json
  lumivar_run "$d" set-after set --location 0 --mode WINK
  flow_end
}

# A controller without a serial number string.
flow_no_serial() {
  local d=$1
  flow_begin "$d" ""
  lumivar_run "$d" status status --json
  lumivar_run "$d" set set --location 1 --level 3
  flow_end
}

# Replies at once (0 ms), and replies as late as the time-out allows.
flow_timing() {
  local d=$1
  flow_begin "$d/immediate" KADU-0001 --latency 0:0
  lumivar_run "$d/immediate" status status --json
  lumivar_run "$d/immediate" set set --mode CYCLE
  flow_end
  flow_begin "$d/late" KADU-0001 --latency 300:900
  lumivar_run "$d/late" status status --json
  lumivar_run "$d/late" set set --mode SLIDE --color cyan
  flow_end
  # One reply later than the time-out: the request is tried again.
  flow_begin "$d/too-late" KADU-0001 --fault late:00:1:1500
  lumivar_run "$d/too-late" status status --json
  flow_end
}

# Block reads in pieces from a controller that counts pieces and keeps no clock, with
# the first piece of the version lost: the whole text or a failure, never a wrong one.
flow_block_reads() {
  local d=$1 version="T507-LC 1.3.0 (2026-10-02, build 4471)"
  flow_begin "$d" KADU-0001 --counting --max-payload 32 --version "$version" --fault none:01:1
  lumivar_run "$d" first-piece-lost status --json
  lumivar_run "$d" again status --json
  flow_end
}

# An update cut short leaves the controller in its upgrade code; a new command finds it
# there and updates it.
flow_recovery() {
  local d=$1
  flow_begin "$d" KADU-0001
  { printf 'KADU-FW-VERSION:2.1.0\0'; head -c 65514 /dev/urandom; } >"$d/image.bin"
  "$LUMIVAR" firmware --yes "$d/image.bin" >"$d/cut.out" 2>&1 </dev/null &
  local update=$! deadline=$((SECONDS + 60))
  # Cut it short once blocks are on the wire.
  while ((SECONDS < deadline)) && ! grep -q ' 0 83 ' "$d/controller.frames" 2>/dev/null; do sleep 0.1; done
  kill -9 "$update" 2>/dev/null
  wait "$update" 2>/dev/null
  sleep 1
  lumivar_run "$d" status-after-cut status --json
  lumivar_run "$d" set-after-cut set --mode WINK
  lumivar_run "$d" firmware firmware --yes "$d/image.bin"
  lumivar_run "$d" after status --json
  flow_end
}
