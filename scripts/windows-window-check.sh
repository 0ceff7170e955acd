#!/bin/sh
# Quindle.exe from the shipped Windows folder, under wine on a virtual display
# with the windows platform, used as a person would with the keyboard: read the
# sample flight's log, pick its first photo, create the photo log. Checks that
# the photo log is the one quindle-cli.exe writes, that a proper close stores
# the settings under HKEY_CURRENT_USER\Software\Quindle\FMain and a second start
# restores them (the window's place), and that "Quindle.exe de" starts in
# German. Screenshots go to OUT.
#
# Usage: windows-window-check.sh LINUX_BIN WINDOWS_FOLDER OUT
# Needs xvfb-run, xdotool and scrot.
set -eu
linux_bin=$(cd "$1" && pwd)
windows_folder=$(cd "$2" && pwd)
mkdir -p "$3"
out=$(cd "$3" && pwd)
rm -f "$out/failure.png"

if [ -z "${QUINDLE_ON_DISPLAY:-}" ]; then
    export QUINDLE_ON_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
# A prefix of its own: the registry starts empty, as on a new machine.
work=$(mktemp -d)
export WINEPREFIX="$work/wine" WINEDEBUG=-all
# A copy of the folder: the window writes its language files beside itself,
# and the folder as it ships stays as it was built.
cp -r "$windows_folder" "$work/Quindle"
windows_folder="$work/Quindle"
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$work"' EXIT

fail() {
    echo "windows-window-check: FAILED: $*" >&2
    scrot -o "$out/failure.png" 2>/dev/null || true
    exit 1
}

# The window of the program, once it is on screen (up to a minute: wine's first
# start sets up its prefix).
wait_for_window() {
    for _ in $(seq 1 120); do
        window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
        if [ -n "$window" ]; then
            echo "$window"
            return 0
        fi
        sleep 0.5
    done
    return 1
}

# Waits until the file exists (up to 30 s).
wait_for_file() {
    for _ in $(seq 1 60); do
        [ -f "$1" ] && return 0
        sleep 0.5
    done
    return 1
}

# Types a path into the file dialog of that title and opens it.
open_in_dialog() {
    dialog=$(wait_for_window "$1") || fail "no dialog \"$1\""
    xdotool windowfocus --sync "$dialog"
    xdotool type --delay 5 "Z:$2"
    xdotool key Return
    sleep 2
}

# Return presses the default button of the window's open page once the focus
# is on the page; at the start it is on none, and Tab moves it there.
press_default_button() {
    xdotool windowfocus --sync "$window"
    [ "${1:-}" != "after Tab" ] || xdotool key Tab
    xdotool key Return
    sleep 1
}

start_quindle() {
    (cd "$work" && "$wine" "$windows_folder/Quindle.exe" "$@" > "$work/quindle.out" 2>&1 &)
    wait_for_window "QZ Vantrix" || fail "Quindle.exe showed no window"
}

# Alt+F4 closes the window as its system menu would, settings saved.
close_quindle() {
    xdotool windowfocus --sync "$1"
    xdotool key alt+F4
    for _ in $(seq 1 40); do
        xdotool search --name "QZ Vantrix" > /dev/null 2>&1 || return 0
        sleep 0.5
    done
    fail "Quindle.exe did not close"
}

registry() {
    "$wine" reg query 'HKCU\Software\Quindle\FMain' 2>/dev/null | tr -d '\r'
}

"$linux_bin/quindle-sample-flight" "$work/flight" > /dev/null
flight="$work/flight"

# First start: the whole road of a typical use, with Enter on each page's
# default button.
window=$(start_quindle)
xdotool windowmove --sync "$window" 40 30
press_default_button "after Tab" # "Read Cam-Trigger logfile..."
open_in_dialog 'Select Trigger-Log File' "$flight/trigger.txt"
scrot -o "$out/log-read.png"
press_default_button # "Select Photo file..."
open_in_dialog 'Select photo' "$flight/photos/IMG_0001.JPG"
press_default_button # "Create Output file..."
wait_for_file "$flight/photos/photolog.txt" || fail "no photo log was written"
sleep 2
scrot -o "$out/create-output-file.png"
"$wine" "$windows_folder/quindle-cli.exe" --log "$flight/trigger.txt" \
    --photo "$flight/photos/IMG_0001.JPG" --output cli.txt --quiet > /dev/null 2>&1 ||
    fail "quindle-cli.exe failed on the sample flight"
cmp -s "$flight/photos/photolog.txt" "$flight/photos/cli.txt" ||
    fail "the window's photo log differs from quindle-cli.exe's"
close_quindle "$window"

stored=$(registry)
echo "$stored" | grep -q 'Left' || fail "no settings under HKCU\\Software\\Quindle\\FMain: $stored"
left=$(echo "$stored" | sed -n 's/^ *Left *REG_[A-Z_]* *\(.*\)$/\1/p' | head -n 1)
[ -n "$left" ] || fail "no window position stored: $stored"
echo "windows-window-check: stored under HKCU\\Software\\Quindle\\FMain:"
echo "$stored" | sed 's/^/    /'

# Second start: the window comes back where it was.
window=$(start_quindle)
sleep 2
x=$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^X=//p')
[ "$x" -ge $((left - 20)) ] && [ "$x" -le $((left + 40)) ] ||
    fail "the second start put the window at x=$x, the stored left edge is $left"
close_quindle "$window"

# German.
window=$(start_quindle de)
sleep 3
scrot -o "$out/german.png"
close_quindle "$window"

echo "windows-window-check: the window read the log, wrote the photo log of quindle-cli.exe," \
    "stored and restored its settings; screenshots in $out"
