# Sourced in the rig's guest: the flows of the shipped T507Ctrl.exe (the release
# build) under Wine, through Wine's own HID stack (winebus.sys on hidraw, hidclass,
# hid.dll, SetupAPI), against the gadget. Clicks are real pointer clicks (xdotool);
# what the window shows is read by usb_window_probe.exe.

# shellcheck source=scripts/wine-env
source "$ROOT/scripts/wine-env"   # lumivar_find_window, lumivar_wait_window

APP_TITLE="Lumivar utility"
PROBE=${RIG_PROBE:-$ROOT/build/windows/bin/usb_window_probe.exe}
APP_DIR=${RIG_APP_DIR:-$ROOT/build/windows-release/bin}

# wine_begin DIR: the prefix prepared on the host, made writable in the guest's tmpfs,
# a virtual screen, the program copied out of the shared folder, and Wine brought up.
wine_begin() {
  local dir=$1
  export WINEPREFIX=/tmp/wineprefix WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=${RIG_WINEDEBUG:--all}
  export LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8
  mkdir -p "$WINEPREFIX" /tmp/wineprefix-changes /tmp/wineprefix-work
  mount -t overlay overlay -o "lowerdir=$ROOT/build/usb/wineprefix,upperdir=/tmp/wineprefix-changes,workdir=/tmp/wineprefix-work" "$WINEPREFIX" ||
    cp -a "$ROOT/build/usb/wineprefix/." "$WINEPREFIX"
  # The prefix is the one this Wine made on the host: no update of it at the first start,
  # which would take minutes here.
  echo disable >"$WINEPREFIX/.update-timestamp"
  # -noreset: else every short-lived client (each xwininfo of the waits below) that
  # leaves the server without clients resets it, and the keymap is compiled anew each
  # time, which eats the guest's CPU under TCG.
  Xvfb :7 -screen 0 1280x1024x24 -nolisten tcp -noreset >>"$dir/xvfb.log" 2>&1 &
  XVFB_PID=$!
  export DISPLAY=:7
  mkdir -p /tmp/app
  cp "$APP_DIR/T507Ctrl.exe" /tmp/app/
  cp -r "$APP_DIR/res" /tmp/app/
  wine_up "$dir"
}

# wine_up DIR: Wine's desktop and PlugPlay service up before the program: they take
# longer under TCG than a program waits for them, and device notices reach a program
# only through PlugPlay. Its HID bus lists the devices present when it starts.
wine_up() {
  local dir=$1 start=$EPOCHREALTIME
  wineserver -p >/dev/null 2>&1 </dev/null
  wine wineboot >>"$dir/wine.log" 2>&1 </dev/null
  note "$dir" "services up"
  wine net start plugplay >>"$dir/wine.log" 2>&1 </dev/null
  note "$dir" "plugplay started"
  # A program that finds no desktop starts Wine's desktop process and gives it 10 s to
  # come up; under TCG it takes longer, and the program is left without a display
  # driver ("The explorer process failed to start."). So the desktop is started on its
  # own, as the virtual desktop "rig" that the prefix makes every program's default,
  # with a keeper in it that holds it for the whole flow.
  xdpyinfo >/dev/null 2>&1 || echo "the virtual screen $DISPLAY does not answer" >>"$dir/rig.errors"
  : >"$dir/keeper.out"
  wine explorer /desktop=rig,1280x1024 "$PROBE" --keep-desktop 3600 >"$dir/keeper.out" 2>>"$dir/wine.log" </dev/null &
  local deadline=$((SECONDS + 400))
  until grep -q "desktop up" "$dir/keeper.out" 2>/dev/null || ((SECONDS > deadline)); do sleep 1; done
  grep -q "desktop up" "$dir/keeper.out" || echo "Wine's desktop did not come up" >>"$dir/rig.errors"
  note "$dir" "desktop up"
  pgrep -f 'plugplay.exe' >/dev/null || echo "Wine's PlugPlay service did not start" >>"$dir/rig.errors"
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "wine ready after %.1f s\n", b - a }' >>"$dir/timeline"
}

# wine_down: every Wine process of the prefix ended, the program's too.
wine_down() {
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
}

wine_end() {
  wine_down
  kill "$XVFB_PID" 2>/dev/null
  wait "$XVFB_PID" 2>/dev/null
}

note() {  # dir text: a line of the flow's timeline, with the VM's clock
  echo "$(cut -d' ' -f1 /proc/uptime) $2" >>"$1/timeline"
}

shot() {  # dir name
  import -display "$DISPLAY" -window root "$1/shot-$2.png" 2>/dev/null
}

probe() {  # dir name control [condition [seconds]]: keeps what the window (PROBE_TITLE) showed
  local dir=$1 name=$2; shift 2
  local rc=0
  wine "$PROBE" "${PROBE_TITLE:-$APP_TITLE}" "$@" >"$dir/probe-$name.out" 2>>"$dir/wine.log" </dev/null || rc=$?
  echo "$rc" >"$dir/probe-$name.rc"
  note "$dir" "probe $name: $(tr -d '\r' <"$dir/probe-$name.out") (rc $rc)"
}

hid_present() {  # dir name [part seconds]: the HID interfaces Wine lists, waiting for part
  local dir=$1 name=$2 rc=0; shift 2
  wine "$PROBE" --hid "$@" >"$dir/hid-$name.out" 2>>"$dir/wine.log" </dev/null || rc=$?
  echo "$rc" >"$dir/hid-$name.rc"
  note "$dir" "hid $name: $(grep -c . "$dir/hid-$name.out") interfaces, $(grep -c 'vid_04d9&pid_8008&mi_01' "$dir/hid-$name.out") of the controller (rc $rc)"
  return "$rc"
}

main_window() { lumivar_find_window "$APP_TITLE"; }

# The guest is slow: a look a second is enough, and each look starts a process.
wait_window() { lumivar_wait_window "$1" "$2" 1; }  # title seconds

# click DIR NAME X Y: a real click at window coordinates; keeps the frames it caused.
click() {
  local dir=$1 name=$2 x=$3 y=$4 before window
  window=$(main_window)
  before=$(frames_logged "$dir")
  xdotool mousemove --window "$window" "$x" "$y" click 1
  sleep "${CLICK_SETTLE:-4}"
  frames_since "$dir" "$before" >"$dir/click-$name.frames"
  note "$dir" "click $name at $x,$y: $(wc -l <"$dir/click-$name.frames") frames"
}

# answer DIR NAME TITLE SECONDS: waits for a box with that title and presses Return in it.
answer() {
  local dir=$1 name=$2 window
  window=$(wait_window "$3" "$4") || { echo "no window \"$3\" ($name)" >>"$dir/rig.errors"; return 1; }
  shot "$dir" "$name"
  note "$dir" "$name: window \"$3\""
  xdotool windowfocus "$window" key Return
}

# program_start DIR NAME: T507Ctrl.exe started, followed through its connection
# sequence up to the version in the window (probes version-NAME and connected-NAME).
program_start() {
  local dir=$1 name=$2 deadline=$((SECONDS + 600)) box
  note "$dir" "starting T507Ctrl.exe ($name)"
  (cd /tmp/app && wine T507Ctrl.exe >>"$dir/program.log" 2>&1 </dev/null) &
  while ((SECONDS < deadline)) && [[ -z "$(main_window)" ]]; do
    # An error box before the window: kept as a fault, then answered so the flow goes on.
    box=$(lumivar_find_window Error)
    if [[ -n "$box" ]]; then
      shot "$dir" "error-box-$name"
      echo "a message box \"Error\" before the main window ($name)" >>"$dir/rig.errors"
      xdotool windowfocus "$box" key Return 2>/dev/null
      sleep 2
    fi
    sleep 1
  done
  note "$dir" "main window: $(main_window)"
  probe "$dir" "version-$name" 1035 "text=V 1.0.3" 300
  probe "$dir" "connected-$name" 1004 hidden 30
  shot "$dir" "connected-$name"
}

# controller_back DIR NAME: the controller re-enumerated; once the kernel has its node
# again, whether Wine lists its interface within 45 s (hid-NAME.rc).
controller_back() {
  local dir=$1 name=$2
  wait_for_controller 90 || echo "the controller's hidraw node did not come back ($name)" >>"$dir/rig.errors"
  note "$dir" "kernel node back ($name): $(controller_hidraw)"
  hid_present "$dir" "$name" 'vid_04d9&pid_8008&mi_01' 45
}

flow_wine() {
  local d=$1 window before
  flow_begin "$d" KADU-0001
  wine_begin "$d"
  program_start "$d" first

  # Real clicks, each putting its frames on the wire.
  click "$d" all-off 184 321
  click "$d" all-on 110 321
  click "$d" level-8 205 171
  click "$d" breathe 602 159
  click "$d" blue 502 245
  shot "$d" clicked
  click "$d" all-off-again 184 321
  click "$d" all-on-again 110 321

  # Unplugged and plugged back while the window runs, connected. What Wine itself lists
  # is kept beside what the window shows: it tells the platform's part from the program's.
  hid_present "$d" before-unplug
  gadget_unplug
  note "$d" "unplugged"
  probe "$d" unplugged 1004 "text=Device not found!" 60
  hid_present "$d" unplugged
  shot "$d" unplugged
  gadget_plug
  note "$d" "plugged back"
  before=$(frames_logged "$d")
  if controller_back "$d" replugged; then
    probe "$d" replugged 1004 hidden 120
  else
    probe "$d" replugged 1004
  fi
  frames_since "$d" "$before" >"$d/replug.frames"
  shot "$d" replugged
  if [[ "$(cat "$d/hid-replugged.rc")" != 0 ]]; then
    # Wine did not hand the device on: Wine started afresh lists it, as after a reboot.
    wine_down
    note "$d" "Wine ended"
    wine_up "$d"
    program_start "$d" restarted
  fi

  # A firmware update through the dialog.
  { printf 'KADU-FW-VERSION:2.0.0\0'; head -c 32746 /dev/urandom; } >/tmp/app/firmware.bin
  cp /tmp/app/firmware.bin "$d/image.bin"
  window=$(main_window)
  before=$(frames_logged "$d")
  xdotool mousemove --window "$window" 748 11 click 1
  sleep 3
  shot "$d" gear-menu
  note "$d" "gear menu"
  xdotool mousemove --window "$window" 700 31 click 1
  if window=$(wait_window "Please select a firmware" 60); then
    sleep 2
    shot "$d" file-dialog
    xdotool windowfocus "$window" type --delay 50 'Z:\tmp\app\firmware.bin'
    xdotool key Return
  else
    echo "no file dialog" >>"$d/rig.errors"
  fi
  answer "$d" notice Notice 60
  sleep 3
  note "$d" "firmware update started"
  # What the outcome says, read before it is answered: an update never claims more than
  # happened.
  wait_window Notice 300 >/dev/null && PROBE_TITLE=Notice probe "$d" firmware-outcome 65535
  answer "$d" firmware-outcome Notice 60
  frames_since "$d" "$before" >"$d/firmware.frames"
  note "$d" "firmware update ended"
  # The controller restarted into its upgrade code and came back on the bus: whether
  # Wine lists its interface again tells Wine's part from the program's.
  controller_back "$d" after-restart && probe "$d" version-after 1035 "text=V 2.0.0" 300
  shot "$d" after-firmware
  wine_end
  flow_end
}
