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
# HID.DLL and gdiplus.dll are no known DLLs: imported plainly, the loader would take them
# from beside the program first. They are delay-loaded, after the program has limited the
# search to the system folder.
no_plain_imports_beside() {
  ! x86_64-w64-mingw32-objdump -p "$1" | grep -i 'DLL Name' | grep -q -i -E 'hid\.dll|gdiplus\.dll'
}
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
check "the program imports neither HID.DLL nor gdiplus.dll at start" no_plain_imports_beside "$exe"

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
wine "$folder/T507Ctrl.exe" >/dev/null 2>&1 &
program=$!
lumivar_wait_window "Lumivar utility" 20 >/dev/null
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

# --- Access rules and the logon task, into a folder of the owner's choosing ---
# Wine keeps no access rules and drops a task's principal, so the system's icacls and
# schtasks are replaced by a recorder for this installation. It is started with the name
# of another administrator in USERNAME, as when that one typed their password.
recorder="$build/tests/recording-tool.exe"
records="$drive/lumivar-records"
system32="$drive/windows/system32"
cp "$system32/icacls.exe" "$work/icacls.exe" && cp "$system32/schtasks.exe" "$work/schtasks.exe"
cp "$recorder" "$system32/icacls.exe" && cp "$recorder" "$system32/schtasks.exe"
rm -rf "$records"
# Wine runs its own icacls and schtasks unless told to take the files in system32, and
# sets USERNAME itself: cmd sets it for the installer.
cp "$setup" "$drive/lumivar-setup.exe"
WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}icacls.exe,schtasks.exe=n" \
  wine cmd /c 'set USERNAME=another-admin&& set USERDOMAIN=ELSEWHERE&& C:\lumivar-setup.exe /S /STARTATLOGON=1 /D=C:\Lumivar' \
  >/dev/null 2>&1
status=$?
cp "$work/icacls.exe" "$system32/icacls.exe" && cp "$work/schtasks.exe" "$system32/schtasks.exe"
check "installing into C:\Lumivar ends with success" test $status -eq 0
icacls_lines=$(tr -d '\r' <"$records/icacls.txt" 2>/dev/null)
for line in \
  '"C:\Lumivar" /setowner *S-1-5-32-544 /C /Q' \
  '"C:\Lumivar" /reset /C /Q' \
  '"C:\Lumivar" /inheritance:r /grant:r *S-1-5-32-544:(OI)(CI)F *S-1-5-18:(OI)(CI)F *S-1-5-32-545:(OI)(CI)RX /C /Q' \
  '"C:\Lumivar\T507Ctrl.exe" /reset /T /C /Q' \
  '"C:\Lumivar\res" /reset /T /C /Q' \
  '"C:\Lumivar\Uninstall.exe" /setowner *S-1-5-32-544 /T /C /Q'; do
  check "the installer runs icacls $line" grep -q -x -F -e "$line" <<<"$icacls_lines"
done
check "the task definition is read from the protected folder, not a temporary one" \
  grep -q -F '/Create /F /TN "Lumivar utility" /XML "C:\Lumivar\logon-task.xml"' "$records/schtasks.txt"
check "no task definition is left behind" absent "$drive/Lumivar/logon-task.xml"
task_user=$(iconv -f UTF-16 -t UTF-8 "$records/task.xml" 2>/dev/null | tr -d '\r' | sed -n 's|.*<UserId>\(.*\)</UserId>.*|\1|p' | sort -u)
desktop_user=$(id -un)
check "the task is for the desktop's user ($task_user), not USERNAME of the installer" \
  grep -q -x -E "([^\\]+\\\\)?$desktop_user" <<<"$task_user"
wine 'C:\Lumivar\Uninstall.exe' /S >/dev/null 2>&1
wineserver -w
check "the uninstaller removes the chosen folder" absent "$drive/Lumivar"
exit $failed
