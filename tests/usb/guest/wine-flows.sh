# Sourced in the rig's guest: the flows of the shipped T507Ctrl.exe (the release
# build) under Wine, through Wine's own HID stack (winebus.sys on hidraw, hidclass,
# hid.dll, SetupAPI), against the gadget. Clicks are real pointer clicks (xdotool);
# what the window shows is read by usb_window_probe.exe.

APP_TITLE="Lumivar utility"
PROBE=${RIG_PROBE:-$ROOT/build/windows/bin/usb_window_probe.exe}
APP_DIR=${RIG_APP_DIR:-$ROOT/build/windows-release/bin}

# wine_begin DIR: the prefix prepared on the host, made writable in the guest's tmpfs, a
# virtual screen, and Wine's desktop and PlugPlay service up before the program: they
# take longer under TCG than a program waits for them, and device notices reach a
# program only through PlugPlay.
wine_begin() {
  local dir=$1 start=$EPOCHREALTIME
  export WINEPREFIX=/tmp/wineprefix WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=${RIG_WINEDEBUG:--all}
  export LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8
  mkdir -p "$WINEPREFIX" /tmp/wineprefix-changes /tmp/wineprefix-work
  mount -t overlay overlay -o "lowerdir=$ROOT/build/usb/wineprefix,upperdir=/tmp/wineprefix-changes,workdir=/tmp/wineprefix-work" "$WINEPREFIX" ||
    cp -a "$ROOT/build/usb/wineprefix/." "$WINEPREFIX"
  Xvfb :7 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=:7
  wineserver -p >/dev/null 2>&1 </dev/null
  wine wineboot >>"$dir/wine.log" 2>&1 </dev/null
  local tries=600
  while ((tries-- > 0)); do
    pgrep -f 'plugplay.exe' >/dev/null && pgrep -f 'explorer.exe' >/dev/null && break
    # The desktop process starts with the first program that asks for it.
    ((tries == 590)) && wine cmd /c exit >/dev/null 2>&1 </dev/null &
    sleep 0.5
  done
  pgrep -f 'plugplay.exe' >/dev/null || echo "Wine's PlugPlay service did not start" >>"$dir/rig.errors"
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "wine ready after %.1f s\n", b - a }' >>"$dir/timeline"
  mkdir -p /tmp/app
  cp "$APP_DIR/T507Ctrl.exe" /tmp/app/
  cp -r "$APP_DIR/res" /tmp/app/
}

wine_end() {
  wineserver -k >/dev/null 2>&1
  kill "$XVFB_PID" 2>/dev/null
  wait "$XVFB_PID" 2>/dev/null
}

note() {  # dir text: a line of the flow's timeline, with the VM's clock
  echo "$(cut -d' ' -f1 /proc/uptime) $2" >>"$1/timeline"
}

shot() {  # dir name
  import -display "$DISPLAY" -window root "$1/shot-$2.png" 2>/dev/null
}

probe() {  # dir name control [condition [seconds]]: keeps what the window showed
  local dir=$1 name=$2; shift 2
  local rc=0
  wine "$PROBE" "$APP_TITLE" "$@" >"$dir/probe-$name.out" 2>/dev/null </dev/null || rc=$?
  echo "$rc" >"$dir/probe-$name.rc"
  note "$dir" "probe $name: $(tr -d '\r' <"$dir/probe-$name.out") (rc $rc)"
}

main_window() {
  xwininfo -root -tree 2>/dev/null | awk -v t="\"$APP_TITLE\"" 'index($0, t) {print $1; exit}'
}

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

flow_wine() {
  local d=$1
  flow_begin "$d" KADU-0001
  wine_begin "$d"
  note "$d" "starting T507Ctrl.exe"
  (cd /tmp/app && wine T507Ctrl.exe >>"$d/program.log" 2>&1 </dev/null) &
  local tries=1200
  while ((tries-- > 0)) && [[ -z "$(main_window)" ]]; do sleep 0.1; done
  note "$d" "main window: $(main_window)"
  probe "$d" version 1035 "text=V 1.0.3" 120
  probe "$d" status-connected 1004 hidden 10
  shot "$d" connected
  # The flows below follow in later steps.
  wine_end
  flow_end
}
