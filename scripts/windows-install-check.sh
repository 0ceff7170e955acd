#!/bin/sh
# The installer under wine, silently, as a user without administrator rights
# would run it: the program's files in the user's programs folder, a Start-menu
# entry and an uninstall entry; then the uninstaller: the program's files and
# the entries gone, the user's settings and a photo log left as they were.
#
# Usage: windows-install-check.sh SETUP_EXE
set -eu
setup=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
work=$(mktemp -d)
export WINEPREFIX="$work/wine" WINEDEBUG=-all
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$work"' EXIT

fail() {
    echo "windows-install-check: FAILED: $*" >&2
    exit 1
}

"$wine" wineboot -i > /dev/null 2>&1
"$wineserver" -w
user_dir=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
programs="$user_dir/AppData/Local/Programs/Quindle"
start_menu="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"

# Settings and a photo log of an earlier use, which the uninstaller must leave.
"$wine" reg add 'HKCU\Software\Quindle\FMain' /v Left /t REG_SZ /d 40 /f > /dev/null 2>&1
mkdir -p "$user_dir/Documents/flight"
echo "IMG_0001.JPG	1	2	3" > "$user_dir/Documents/flight/photolog.txt"

"$wine" "$setup" /S
"$wineserver" -w
for file in Quindle.exe quindle-cli.exe quindle-cli-full.exe exif.dll Language_DE.dat \
    Qt6Core.dll platforms/qwindows.dll Uninstall.exe; do
    [ -f "$programs/$file" ] || fail "not installed: $file"
done
[ -f "$start_menu/Quindle.lnk" ] || fail "no Start-menu entry"
"$wine" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quindle' \
    > /dev/null 2>&1 || fail "no uninstall entry"
"$wine" "$programs/quindle-cli.exe" --help > "$work/help.txt" 2>&1 ||
    fail "the installed quindle-cli.exe does not run: $(cat "$work/help.txt")"
"$wineserver" -w
# The window writes its untranslated-text log beside itself; the uninstaller
# takes it along.
echo "text" > "$programs/Language_unknown_EN.log"
echo "windows-install-check: installed $(find "$programs" -type f | wc -l) files without administrator rights"

"$wine" "$programs/Uninstall.exe" /S
"$wineserver" -w
[ ! -e "$programs" ] || fail "left behind: $(cd "$programs" && find . | head -n 5 | tr '\n' ' ')"
[ ! -e "$start_menu/Quindle.lnk" ] || fail "the Start-menu entry is still there"
if "$wine" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quindle' \
    > /dev/null 2>&1; then
    fail "the uninstall entry is still there"
fi
"$wine" reg query 'HKCU\Software\Quindle\FMain' /v Left 2>/dev/null | grep -q 40 ||
    fail "the uninstaller removed the user's settings"
[ -f "$user_dir/Documents/flight/photolog.txt" ] || fail "the uninstaller removed a photo log"
echo "windows-install-check: uninstalled; settings and photo logs kept"
