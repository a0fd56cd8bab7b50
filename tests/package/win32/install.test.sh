#!/usr/bin/env bash
# The release packages as an owner gets them (made by scripts/package): the portable
# zip's contents and its program (stripped, static, version resource), then the
# installer run silently in a fresh Wine prefix: the files, the Start menu shortcut,
# the Apps and Features entry, the logon task as far as Wine keeps it, the program
# started from its installed place, and the uninstaller with and without keeping the
# settings.
#   install.test.sh BUILD_DIR   (the test build; it holds package_win32_tests.exe)
set -uo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../../.." && pwd)
dist=${LUMIVAR_DIST:-$root/build/windows-release/dist}
shopt -s nullglob
zips=("$dist"/*-portable.zip)
setups=("$dist"/*-setup.exe)
if ((${#zips[@]} != 1 || ${#setups[@]} != 1)); then
  echo "SKIPPED: no packages in $dist (scripts/package makes them)"
  exit 77
fi
zip=${zips[0]}
setup=${setups[0]}
name=$(basename "$zip" -portable.zip)
tests="$build/tests/package_win32_tests.exe"

check() {  # description, then a command that succeeds when it holds
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failed=1; fi
}
same_lines() { diff <(printf '%s\n' "$1") <(printf '%s\n' "$2") >&2; }
absent() { [[ ! -e "$1" ]]; }
no_symbols() { ! x86_64-w64-mingw32-nm "$1" 2>&1 | grep -q ' [TtDdBb] '; }
no_debug_sections() { ! x86_64-w64-mingw32-objdump -h "$1" | grep -q '\.debug'; }
no_runtime_dlls() {
  ! x86_64-w64-mingw32-objdump -p "$1" | grep -i 'DLL Name' | grep -q -i -E 'libstdc|libgcc|winpthread|mingw'
}
# The Windows tests of the package on the folder $1 (a Windows path), filter $2.
windows_tests() {
  local log=$work/windows-tests.log
  LUMIVAR_PACKAGE_DIR=$1 wine "$tests" --gtest_color=no --gtest_filter="$2" >"$log" 2>&1
  local status=$?
  grep -E '^\[ +(OK|FAILED) +\] [A-Za-z]' "$log" | sed 's/^/  /'
  ((status == 0)) || tr -d '\r' <"$log" | grep -v -E '^\[' >&2
  return $status
}

failed=0
work=$(mktemp -d)
source "$root/scripts/wine-env"
export WINEPREFIX="$build/wineprefix-install"
# The prefix is kept after a failure, to look into.
trap 'wineserver -k >/dev/null 2>&1; rm -rf "$work"; ((failed)) || rm -rf "$WINEPREFIX"' EXIT
export LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8

# --- The portable zip ---
expected=$(
  printf '%s\n' "$name/" "$name/T507Ctrl.exe" "$name/README.txt" "$name/LICENSE.txt" "$name/res/"
  for png in "$root"/res/*.png; do echo "$name/res/$(basename "$png")"; done
)
actual=$(cmake -E tar tf "$zip")
check "the zip holds the program, its skin, the read-me and the licence, nothing else" \
  same_lines "$(sort <<<"$expected")" "$(sort <<<"$actual")"
(cd "$work" && cmake -E tar xf "$zip")
portable="$work/$name"
skin_same=1
for png in "$root"/res/*.png; do cmp -s "$png" "$portable/res/$(basename "$png")" || skin_same=0; done
check "the zip's skin pictures are the committed ones" test $skin_same -eq 1
check "the licence is the project's, with Windows line ends" \
  cmp -s <(sed 's/$/\r/' "$root/LICENSE") "$portable/LICENSE.txt"
version=$(sed -n 's/^project(Lumivar VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
check "the read-me names the version" \
  grep -q -e "Lumivar utility $version" "$portable/README.txt"
check "the read-me says where the settings file is" grep -q 'settings.ini in' "$portable/README.txt"

exe="$portable/T507Ctrl.exe"
check "the program is stripped: no symbols" no_symbols "$exe"
check "the program is stripped: no debug sections" no_debug_sections "$exe"
check "the program needs no MinGW runtime DLL" no_runtime_dlls "$exe"

# --- The installer, in a fresh prefix (the zip's program is looked at there too) ---
wineserver -k >/dev/null 2>&1
rm -rf "$WINEPREFIX"
lumivar_wine_prepare_prefix >/dev/null
check "version resource and manifest of the zip's program" windows_tests "Z:${portable//\//\\}" 'ShippedProgram.*'
drive="$WINEPREFIX/drive_c"
folder="$drive/Program Files/Lumivar"
shortcut="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Lumivar utility.lnk"
task="$drive/windows/system32/tasks/Lumivar utility"
uninstall_key='[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumivar]'
unregistered() { [[ -f "$WINEPREFIX/system.reg" ]] && ! grep -q -F "$uninstall_key" "$WINEPREFIX/system.reg"; }
installed_files() { (cd "$folder" 2>/dev/null && find . -type f | sort); }

wine "$setup" /S >/dev/null 2>&1
check "a silent installation ends with success" test $? -eq 0
check "the installed program is the zip's" cmp -s "$exe" "$folder/T507Ctrl.exe"
check "the installation holds the zip's files and the uninstaller" same_lines \
  "$( (cd "$portable" && find . -type f; echo ./Uninstall.exe) | sort)" "$(installed_files)"
check "the Start menu shortcut is there" test -f "$shortcut"
check "without the choice there is no logon task" absent "$task"

# Installing again over it, now with start at logon.
wine "$setup" /S /STARTATLOGON=1 >/dev/null 2>&1
check "installing over an installation ends with success" test $? -eq 0
check "start at logon registers the task" test -f "$task"
# Wine keeps a task's description and settings but drops its trigger, principal and
# action (its Task Scheduler reads none of them): the description names the command.
task_text=$(tr -d '\r' <"$task" 2>/dev/null)
for line in \
  '<Description>Starts Lumivar utility (C:\Program Files\Lumivar\T507Ctrl.exe) with the highest privileges when you log on.</Description>' \
  '<ExecutionTimeLimit>PT0S</ExecutionTimeLimit>' \
  '<DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>' \
  '<StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>' \
  '<MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>' \
  '<Priority>4</Priority>'; do
  check "the logon task has $line" grep -q -F -e "$line" <<<"$task_text"
done

check "version, Apps and Features entry, shortcut and first start of the installed program" \
  windows_tests 'C:\Program Files\Lumivar' '*'
check "the program created its settings beside itself" test -f "$folder/settings.ini"

# A running program holds its files: a silent installation over it gives up, with exit
# code 3, and touches nothing (the uninstaller shares the same wait).
main_window_shown() { xwininfo -root -tree 2>/dev/null | grep -q '"Lumivar utility"'; }
wine "$folder/T507Ctrl.exe" >/dev/null 2>&1 &
program=$!
for _ in $(seq 1 200); do main_window_shown && break; sleep 0.1; done
touch -d '2001-01-01' "$folder/T507Ctrl.exe"
wine "$setup" /S >/dev/null 2>&1
check "installing while the program runs ends with exit code 3" test $? -eq 3
check "installing while the program runs leaves its files alone" \
  test "$(stat -c %Y "$folder/T507Ctrl.exe")" = "$(date -d '2001-01-01' +%s)"
kill "$program" 2>/dev/null
wait "$program" 2>/dev/null

# Uninstalling, keeping the settings: the uninstaller copies itself away and ends at
# once; the copy does the work.
wine "$folder/Uninstall.exe" /S /KEEPSETTINGS >/dev/null 2>&1
wineserver -w
check "uninstalling with /KEEPSETTINGS leaves settings.ini alone in the folder" \
  same_lines "./settings.ini" "$(installed_files)"
check "the uninstaller removes the shortcut" absent "$shortcut"
check "the uninstaller removes the logon task" absent "$task"
check "the uninstaller removes the Apps and Features entry" unregistered

# Once more, then uninstalling without keeping anything.
wine "$setup" /S >/dev/null 2>&1
check "the kept settings survive a new installation" test -f "$folder/settings.ini"
wine "$folder/Uninstall.exe" /S >/dev/null 2>&1
wineserver -w
check "a plain silent uninstall removes the folder with the settings" absent "$folder"
check "nothing is left in the Start menu" absent "$shortcut"
exit $failed
