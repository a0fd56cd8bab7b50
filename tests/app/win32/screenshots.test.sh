#!/usr/bin/env bash
# Screenshots of the main window as a user sees it: the demo program (the real program
# on the simulated Kadu) in English, Chinese and German (which reads English), on a
# normal and on a 3840 x 2160 screen. Saved as build artefacts in BUILD_DIR/screenshots;
# fails when the window does not appear at its size, shows an empty picture, or the
# German window does not look like the English one.
#   screenshots.test.sh BUILD_DIR
set -uo pipefail
build=$1
shots="$build/screenshots"
mkdir -p "$shots"
source "$(dirname "$0")/../../../scripts/wine-env"
# A prefix and display of its own: the screen sizes differ from the other tests'.
lumivar_wine_use "$build/wineprefix-screens"
failed=0

run_on_screen() {  # width height tag
  local width=$1 height=$2 tag=$3
  lumivar_screen_start "${width}x${height}x24"
  lumivar_wine_prepare_prefix

  local expected=800x600
  [[ $tag == 4k ]] && expected=1600x1200
  for language in EN ZH DE; do
    local folder shot window size colours
    folder=$(mktemp -d)
    cp "$build/bin/T507CtrlDemo.exe" "$folder/"
    cp -r "$build/bin/res" "$folder/"
    printf '[Settings]\nLanguage=%s\nMinToTray=0\n' "$language" >"$folder/settings.ini"
    wine "$folder/T507CtrlDemo.exe" >/dev/null 2>&1 &
    local program=$!
    window=$(lumivar_wait_window "Lumivar utility" 15)
    shot="$shots/main-$language-$tag.png"
    if [[ -z "$window" ]]; then
      echo "FAILED: no main window ($language, $tag)"
      failed=1
    else
      sleep 2  # connected, read and painted
      import -window "$window" "$shot"
      size=$(identify -format '%wx%h' "$shot")
      colours=$(identify -format '%k' "$shot")
      if [[ "$size" != "$expected" || "$colours" -lt 100 ]]; then
        echo "FAILED: $shot is $size with $colours colours, expected $expected with a picture"
        failed=1
      else
        echo "ok: $shot ($size, $colours colours)"
      fi
    fi
    kill "$program" 2>/dev/null
    wait "$program" 2>/dev/null
    rm -rf "$folder"
  done
  local english="$shots/main-EN-$tag.png" german="$shots/main-DE-$tag.png" differing
  if [[ -f "$english" && -f "$german" ]]; then
    differing=$(compare -metric AE -fuzz 3% "$english" "$german" null: 2>&1)
    if [[ "${differing%% *}" =~ ^[0-9]+$ && "${differing%% *}" -le 50 ]]; then
      echo "ok: the German window shows the English texts ($tag, $differing pixels differ)"
    else
      echo "FAILED: $german differs from $english in $differing pixels"
      failed=1
    fi
  fi
  wineserver -k >/dev/null 2>&1
  lumivar_screen_stop
}

run_on_screen 1920 1080 normal
run_on_screen 3840 2160 4k
exit $failed
