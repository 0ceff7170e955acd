#!/bin/sh
# Runs a Windows program of the cross build under wine64, in the build's own
# wine prefix, with the build's bin folder (Qt, the C++ runtime, libexiv2) on
# the DLL search path: a test runs copies of the programs in folders of its own.
# WINDOWS_BIN names that folder.
set -eu
: "${WINDOWS_BIN:?the folder of the Windows build's programs}"
: "${WINEPREFIX:=$(dirname "$WINDOWS_BIN")/wine}"
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
WINEPATH="Z:$(echo "$WINDOWS_BIN" | tr / '\\')"
export WINEPREFIX WINEPATH
export WINEDEBUG="${WINEDEBUG:--all}"
exec "$wine" "$@"
