# Sourced by tests/usb/run: judges on the host what each flow left in build/usb/out:
# the commands' exit codes and output, and above all what the controller received
# (its frame log: "time_ms access command payload_hex" per frame) and keeps (its
# state file), not only what the program printed.

CHECK_FAILURES=0
CHECK_FLOW=

fail() { echo "  FAIL $CHECK_FLOW: $*"; CHECK_FAILURES=$((CHECK_FAILURES + 1)); }

expect_rc() {  # dir name code...
  local dir=$1 name=$2; shift 2
  local rc
  rc=$(cat "$dir/cmd-$name.rc" 2>/dev/null || echo none)
  local code
  for code in "$@"; do [[ "$rc" == "$code" ]] && return 0; done
  fail "$name exited $rc, expected $* ($(head -c 300 "$dir/cmd-$name.err" 2>/dev/null | tr '\n' ' '))"
}

expect_out() {  # dir name regex
  grep -qE "$3" "$1/cmd-$2.out" 2>/dev/null || fail "$2 printed no match for /$3/: $(head -c 300 "$1/cmd-$2.out" | tr '\n' ' ')"
}

expect_state() {  # dir key regex: the controller's own record
  local value
  value=$(sed -n "s/^$2=//p" "$1/controller.state" 2>/dev/null)
  [[ "$value" =~ $3 ]] || fail "controller $2 is '$value', expected /$3/"
}

expect_frame() {  # dir name access command [payload regex]: the command sent such a frame
  grep -qE "^[0-9]+ $3 $4 ${5:-.*}\$" "$1/cmd-$2.frames" 2>/dev/null ||
    fail "$2 sent no frame access $3 command $4 ${5:+payload /$5/}"
}

expect_no_sets() {  # dir name: the command changed nothing on the controller
  local sets
  sets=$(grep -cE '^[0-9]+ 0 ' "$1/cmd-$2.frames" 2>/dev/null)
  [[ "${sets:-0}" == 0 ]] || fail "$2 sent $sets set requests: $(grep -E '^[0-9]+ 0 ' "$1/cmd-$2.frames" | head -3 | tr '\n' ';')"
}

expect_nothing_on_keyboard() {  # dir: no command wrote to the keyboard's interface
  local file
  for file in "$1"/cmd-*.keyboard; do
    [[ "$(cat "$file")" == 0 ]] || fail "$(basename "$file" .keyboard) wrote $(cat "$file") bytes to the keyboard interface"
  done
}

expect_no_rig_errors() {  # dir
  [[ ! -s "$1/rig.errors" ]] || fail "rig: $(tr '\n' ' ' <"$1/rig.errors")"
}

check_commands() {
  local d=$1
  expect_no_rig_errors "$d"
  expect_rc "$d" status 0
  expect_out "$d" status 'firmware V 1\.0\.3'
  expect_no_sets "$d" status
  expect_rc "$d" status-json 0
  expect_out "$d" status-json '"found":true,"version":"1\.0\.3"'
  expect_no_sets "$d" status-json
  expect_rc "$d" off 0
  expect_frame "$d" off 0 03 '80....'
  expect_rc "$d" fade-while-off 1 2 6
  expect_no_sets "$d" fade-while-off
  expect_rc "$d" on 0
  expect_frame "$d" on 0 03 '81....'
  expect_rc "$d" breathe 0
  expect_frame "$d" breathe 0 08 '00.*'
  expect_rc "$d" edge 0
  expect_rc "$d" after-set 0
  expect_out "$d" after-set '"index":0,[^}]*"mode":"BREATHE"[^}]*"level":5'
  expect_out "$d" after-set '"index":1,[^}]*"mode":"STATIC"'
  expect_rc "$d" apply-saved 0
  expect_frame "$d" apply-saved 0 04
  expect_rc "$d" reset 0
  expect_state "$d" location0 '^on:1 mode:0 .*brightness:255 rgb:0000ff$'
  expect_state "$d" location1 '^on:1 mode:0 .*brightness:255 rgb:0000ff$'
  expect_out "$d" after-reset '"allOn":true'
  expect_nothing_on_keyboard "$d"
}

check_firmware() {
  local d=$1
  expect_no_rig_errors "$d"
  expect_rc "$d" firmware 0
  cmp -s "$d/image.bin" "$d/controller.state.image" ||
    fail "the controller's image differs from the file ($(stat -c %s "$d/controller.state.image" 2>/dev/null || echo no) bytes)"
  expect_state "$d" version '^2\.0\.0$'
  expect_state "$d" upgrade_code '^0$'
  expect_state "$d" upgrades '^1$'
  expect_rc "$d" after 0
  expect_out "$d" after '"version":"2\.0\.0","upgradeMode":false'
  expect_nothing_on_keyboard "$d"
  firmware_throughput "$d/cmd-firmware.frames" "$(stat -c %s "$d/image.bin")"
}

# The download's time on the controller's clock, from the begin-download request to the
# end-download request, against the wire time of its output reports at one per
# millisecond (the endpoint's interrupt interval).
firmware_throughput() {  # frames bytes
  awk -v bytes="$2" '
    $3 == "82" && $2 == 0 { begin = $1 }
    $3 == "83" && $2 == 0 { reports += int((length($4) / 2 + 8 + 60) / 61) }
    $3 == "84" && $2 == 0 { end = $1 }
    END {
      if (end <= begin) { print "  firmware: no complete download in the frame log"; exit }
      t = end - begin
      printf "  firmware: %d bytes in %d ms on the controller'\''s clock (%.1f KiB/s); wire time %d ms; ratio %.2f\n",
        bytes, t, bytes / 1024 / (t / 1000), reports, t / reports
    }' "$1"
}

check_replug() {
  local d=$1
  expect_no_rig_errors "$d"
  expect_rc "$d" before 0
  expect_rc "$d" unplugged 3
  expect_rc "$d" after 0
  expect_out "$d" after '"found":true,"version":"1\.0\.3"'
  expect_rc "$d" set-after 0
  expect_state "$d" location0 '^on:1 mode:4 '
  expect_nothing_on_keyboard "$d"
}

check_no_serial() {
  local d=$1
  expect_no_rig_errors "$d"
  expect_rc "$d" status 0
  expect_out "$d" status '"found":true,"version":"1\.0\.3"'
  expect_rc "$d" set 0
  expect_state "$d" location1 'brightness:95 '
  expect_nothing_on_keyboard "$d"
}

check_timing() {
  local d
  for d in "$1/immediate" "$1/late"; do
    expect_no_rig_errors "$d"
    expect_rc "$d" status 0
    expect_out "$d" status '"found":true,"version":"1\.0\.3"'
    expect_rc "$d" set 0
  done
  expect_state "$1/immediate" location0 '^on:1 mode:3 '
  expect_state "$1/late" location0 '^on:1 mode:5 .*rgb:00ffff$'
  expect_rc "$1/too-late" status 0
  expect_out "$1/too-late" status '"found":true,"version":"1\.0\.3"'
}

# checks_run OUT flow...: judges every flow, prints a line each and a summary; the
# status is non-zero when a flow failed or did not run.
checks_run() {
  local out=$1; shift
  local flow failed_flows=0 before
  [[ -f "$out/done" ]] || { echo "usb: the guest did not finish (see $out/console.log)"; failed_flows=1; }
  for flow in "$@"; do
    CHECK_FLOW=$flow
    before=$CHECK_FAILURES
    if [[ ! -f "$out/$flow.seconds" ]]; then
      fail "did not run"
    else
      "check_${flow//-/_}" "$out/$flow"
    fi
    if ((CHECK_FAILURES == before)); then
      echo "usb: $flow passed ($(cat "$out/$flow.seconds") s in the VM)"
    else
      echo "usb: $flow FAILED (log: $out/$flow.log)"
      failed_flows=$((failed_flows + 1))
    fi
  done
  echo "usb: $(($# - failed_flows)) passed, $failed_flows failed"
  ((failed_flows == 0))
}

check_block_reads() {
  local d=$1
  expect_no_rig_errors "$d"
  local name
  for name in first-piece-lost again; do
    expect_rc "$d" "$name" 0 1
    if [[ "$(cat "$d/cmd-$name.rc")" == 0 ]]; then
      expect_out "$d" "$name" '"version":"T507-LC 1\.3\.0 \(2026-10-02, build 4471\)"'
    else
      grep -q '"version"' "$d/cmd-$name.out" && fail "$name failed but printed a version"
    fi
  done
  expect_rc "$d" again 0
}

check_recovery() {
  local d=$1
  expect_no_rig_errors "$d"
  expect_rc "$d" status-after-cut 0
  expect_out "$d" status-after-cut '"upgradeMode":true'
  expect_rc "$d" set-after-cut 1
  expect_rc "$d" firmware 0
  cmp -s "$d/image.bin" "$d/controller.state.image" || fail "the controller's image differs from the file"
  expect_state "$d" version '^2\.1\.0$'
  expect_state "$d" upgrade_code '^0$'
  expect_rc "$d" after 0
  expect_out "$d" after '"version":"2\.1\.0","upgradeMode":false'
}

expect_click() {  # dir name access command [payload regex]: the click sent such a frame
  grep -qE "^[0-9]+ $3 $4 ${5:-.*}\$" "$1/click-$2.frames" 2>/dev/null ||
    fail "click $2 sent no frame access $3 command $4 ${5:+payload /$5/} ($(tr '\n' ';' <"$1/click-$2.frames" 2>/dev/null))"
}

expect_probe() {  # dir name: what the window showed held in time
  [[ "$(cat "$1/probe-$2.rc" 2>/dev/null)" == 0 ]] ||
    fail "the window did not show $2 in time: $(cat "$1/probe-$2.out" 2>/dev/null)"
}

check_wine() {
  local d=$1
  sed 's/^/    /' "$d/timeline"
  expect_no_rig_errors "$d"
  expect_probe "$d" version-first
  expect_probe "$d" connected-first
  # Both locations, switched twice 100 ms apart, as the panel's all-off and all-on do.
  expect_click "$d" all-off 0 03 '800000'
  expect_click "$d" all-off 0 03 '800001'
  expect_click "$d" all-on 0 03 '810000'
  expect_click "$d" all-on 0 03 '810001'
  expect_click "$d" all-on 0 04 '800000ff000[01]'
  expect_click "$d" level-8 0 08 '0008ff'
  expect_click "$d" breathe 0 08 '000301bb80....'
  expect_click "$d" blue 0 04 '800000ff0000'
  expect_click "$d" all-off-again 0 03 '800001'
  expect_click "$d" all-on-again 0 03 '810001'
  # Unplugged while connected, then plugged back. Wine 8.0 does not hand on a device
  # that comes back on the bus (winebus creates a device for the re-enumerated
  # interface but leaves it out of its bus relations, so it is never started).
  expect_probe "$d" unplugged
  if wine_lists_controller "$d" replugged; then
    expect_probe "$d" replugged
    grep -qE '^[0-9]+ 1 00 ' "$d/replug.frames" 2>/dev/null ||
      fail "the window did not read the controller again after it came back"
  else
    echo "  known limit of Wine: the controller's interface was not listed again after the plug"
    grep -q 'text=Device not found!' "$d/probe-replugged.out" 2>/dev/null ||
      fail "the window claimed a controller that Wine does not list: $(cat "$d/probe-replugged.out" 2>/dev/null)"
    # Wine started afresh lists it, and the program started again connects.
    expect_probe "$d" version-restarted
    expect_probe "$d" connected-restarted
  fi
  # The update through the dialog begins with the restart into the upgrade code, and
  # that restart is a return to the bus as well.
  grep -qE '^[0-9]+ 0 02 ' "$d/firmware.frames" 2>/dev/null ||
    fail "the update did not ask for the upgrade code: $(head -3 "$d/firmware.frames" 2>/dev/null | tr '\n' ';')"
  if wine_lists_controller "$d" after-restart; then
    cmp -s "$d/image.bin" "$d/controller.state.image" ||
      fail "the controller's image differs from the file ($(stat -c %s "$d/controller.state.image" 2>/dev/null || echo no) bytes)"
    expect_state "$d" version '^2\.0\.0$'
    expect_probe "$d" version-after
    firmware_throughput "$d/firmware.frames" "$(stat -c %s "$d/image.bin" 2>/dev/null || echo 0)"
  else
    echo "  known limit of Wine: the controller's interface was not listed again after its restart"
    # Where the update cannot go on, the dialog says so rather than claim success.
    grep -q 'text=Failed to reconnect device\.\.\.' "$d/probe-firmware-outcome.out" 2>/dev/null ||
      fail "the update's outcome did not say the device could not be reconnected: $(cat "$d/probe-firmware-outcome.out" 2>/dev/null)"
    expect_state "$d" upgrade_code '^1$'
  fi
}

wine_lists_controller() {  # dir name: Wine listed the controller's interface (hid_present)
  [[ "$(cat "$1/hid-$2.rc" 2>/dev/null)" == 0 ]]
}
