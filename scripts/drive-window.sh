#!/bin/sh
# On a virtual display, as the user:
#   drive-window.sh "EXEC LINE" FLIGHT
# starts the window by the desktop entry's Exec line, reads FLIGHT's trigger
# log, takes its first photo and writes the photo log, typing into the window
# and its file dialogs as a user would, then closes the window as a window
# manager does (WM_DELETE_WINDOW) and waits for the program to end.
set -eu
exec_line=$1
flight=$2

# The first visible window whose title starts so, waited for up to 30 s.
window_titled() {
    timeout 30 xdotool search --sync --onlyvisible --name "^$1" | head -n 1
}
# Waits up to 30 s until no visible window's title starts so.
until_gone() {
    tries=0
    while xdotool search --onlyvisible --name "^$1" >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ "$tries" -lt 300 ] || return 1
        sleep 0.1
    done
}
# Types a path into the open file dialog and accepts it.
choose_in_dialog() {
    dialog=$(window_titled "$1")
    [ -n "$dialog" ] || { echo "no dialog \"$1\"" >&2; return 1; }
    xdotool windowfocus --sync "$dialog"
    xdotool type --delay 2 "$2"
    xdotool key Return
    until_gone "$1"
}
# Return presses the default button of the window's open page once the focus
# is on the page; at the start it is on none, and Tab moves it there.
press_default_button() {
    xdotool windowfocus --sync "$main"
    [ "${1:-}" != "after Tab" ] || xdotool key Tab
    xdotool key Return
}

# shellcheck disable=SC2086 # the Exec line is a command with its arguments
$exec_line &
program=$!
main=$(window_titled 'QZ Vantrix')
[ -n "$main" ] || { echo "the window did not appear" >&2; exit 1; }

press_default_button "after Tab" # "Read Cam-Trigger logfile..."
choose_in_dialog 'Select Trigger-Log File' "$flight/trigger.txt"
# Only a log that was read opens the page whose button opens the photo dialog.
press_default_button # "Select Photo file..."
choose_in_dialog 'Select photo' "$flight/photos/IMG_0001.JPG"
press_default_button # "Create Output file..."
tries=0
until [ -s "$flight/photos/photolog.txt" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 300 ] || { echo "no photo log written" >&2; exit 1; }
    sleep 0.1
done

python3 - "$main" <<'PYTHON'
import sys
from Xlib import X, display
from Xlib.protocol import event

screen = display.Display()
window = screen.create_resource_object("window", int(sys.argv[1]))
protocols = screen.intern_atom("WM_PROTOCOLS")
delete = screen.intern_atom("WM_DELETE_WINDOW")
window.send_event(event.ClientMessage(window=window, client_type=protocols,
                                      data=(32, [delete, X.CurrentTime, 0, 0, 0])),
                  event_mask=X.NoEventMask)
screen.flush()
PYTHON
tries=0
while kill -0 "$program" 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -lt 300 ] || { echo "the window did not close" >&2; exit 1; }
    sleep 0.1
done
wait "$program"
