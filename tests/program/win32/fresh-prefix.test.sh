#!/usr/bin/env bash
# The real program in a Wine prefix as Wine makes it, with no font replacement: neither
# the skin's family nor the generic sans-serif one exists there. Every skinned text must
# still be drawn, and the start must show no box. The screenshot is kept in
# BUILD_DIR/screenshots/fresh-prefix-EN.png.
#   fresh-prefix.test.sh BUILD_DIR
set -uo pipefail
build=$1
shots="$build/screenshots"
mkdir -p "$shots"
source "$(dirname "$0")/../../../scripts/wine-env"
export WINEPREFIX="$build/wineprefix-fresh"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  wine wineboot --init >/dev/null 2>&1 || true
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  wineserver -w
fi
if wine reg query 'HKCU\Software\Wine\Fonts\Replacements' >/dev/null 2>&1; then
  echo "FAILED: $WINEPREFIX has font replacements"
  exit 1
fi

fd_file=$(mktemp)
Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp >"$fd_file" 2>/dev/null &
xvfb=$!
for _ in $(seq 1 100); do [[ -s "$fd_file" ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$fd_file")"
rm -f "$fd_file"
folder=$(mktemp -d)
trap 'wineserver -k >/dev/null 2>&1; kill $xvfb 2>/dev/null; rm -rf "$folder"' EXIT
cp "$build/bin/T507Ctrl.exe" "$folder/"
cp -r "$build/bin/res" "$folder/"

failed=0
wine "$folder/T507Ctrl.exe" >/dev/null 2>&1 &
window=
for _ in $(seq 1 200); do
  window=$(xwininfo -root -tree 2>/dev/null | awk '/"Lumivar utility"/ {print $1; exit}')
  [[ -n "$window" ]] && break
  sleep 0.1
done
if [[ -z "$window" ]]; then
  echo "FAILED: no main window"
  exit 1
fi
sleep 2   # connection attempt and paint
if xwininfo -root -tree | grep -q '"Error"'; then
  echo "FAILED: a message box came up"
  failed=1
fi
shot="$shots/fresh-prefix-EN.png"
import -window "$window" "$shot"

# Pixels of a place of the 800 x 600 window that pass an ImageMagick test.
count() {  # geometry test
  convert "$shot" -crop "$1" +repage -fx "$2" -format '%[fx:round(mean*w*h)]' info:
}
check_text() {  # what geometry test
  local n
  n=$(count "$2" "$3")
  if [[ "$n" -gt 20 ]]; then
    echo "ok: $1 drawn ($n pixels)"
  else
    echo "FAILED: $1 not drawn ($n pixels) in $shot"
    failed=1
  fi
}
check_text "the title in white on its plate" 140x30+322+27 'r>0.85&&g>0.85&&b>0.85'
check_text "the heading LOCATION in white" 150x26+67+67 'r>0.85&&g>0.85&&b>0.85'
check_text "the mode names in grey" 100x200+625+120 'r<0.55&&g<0.55&&b<0.55'
check_text "the captions ON and OFF" 140x20+78+311 'r<0.55&&g<0.55&&b<0.55'
exit $failed
