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
lumivar_wine_use "$build/wineprefix-fresh"
lumivar_wine_prepare_prefix bare
if wine reg query 'HKCU\Software\Wine\Fonts\Replacements' >/dev/null 2>&1; then
  echo "FAILED: $WINEPREFIX has font replacements"
  exit 1
fi

lumivar_screen_start 1280x800x24
folder=$(mktemp -d)
trap 'wineserver -k >/dev/null 2>&1; lumivar_screen_stop; rm -rf "$folder"' EXIT
cp "$build/bin/T507Ctrl.exe" "$folder/"
cp -r "$build/bin/res" "$folder/"

failed=0
wine "$folder/T507Ctrl.exe" >/dev/null 2>&1 &
window=$(lumivar_wait_window "Lumivar utility" 20) || {
  echo "FAILED: no main window"
  exit 1
}
sleep 2   # connection attempt and paint
if [[ -n "$(lumivar_find_window "Error")" ]]; then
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
