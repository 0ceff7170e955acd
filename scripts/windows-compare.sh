#!/bin/sh
# quindle-cli.exe from the shipped Windows folder, under wine, against the
# Linux build's quindle-cli on the same sample flights: every layout and
# separator must give the same photo log, byte for byte, and the same report
# lines (paths aside); a photo named with "ä" must be written in the ANSI code
# page (wine's default, 1252: the byte 0xE4).
#
# Usage: windows-compare.sh LINUX_BIN WINDOWS_FOLDER
set -eu
linux_bin=$(cd "$1" && pwd)
windows_folder=$(cd "$2" && pwd)
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
export WINEPREFIX="${WINEPREFIX:-$(dirname "$windows_folder")/wine}" WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The path as a Windows program is given it: on wine's drive Z:, with backslashes.
windows_path() {
    echo "Z:$1" | tr / '\\'
}

fail() {
    echo "windows-compare: FAILED: $*" >&2
    failures=$((failures + 1))
}

# The report with the flight's folder named alike on both sides (Z:\ is wine's
# drive of the Linux root) and CR LF, the Windows console's line end, as LF.
report() {
    tr -d '\r' < "$1" | sed -e 's|\\|/|g' -e 's|Z:/|/|g' -e "s|$2|FLIGHT|g"
}

# One run on each side; the photo logs and reports compared.
compare_run() {
    flight=$1; photo=$2; name=$3; shift 3
    "$linux_bin/quindle-cli" --log "$flight/trigger.txt" --photo "$flight/photos/$photo" \
        --output "linux-$name.txt" --lang EN "$@" > "$work/linux.out" 2>&1 ||
        fail "$name: the Linux run failed: $(cat "$work/linux.out")"
    "$wine" "$windows_folder/quindle-cli.exe" --log "$(windows_path "$flight/trigger.txt")" \
        --photo "$(windows_path "$flight/photos/$photo")" --output "windows-$name.txt" --lang EN "$@" \
        > "$work/windows.out" 2>&1 || fail "$name: the Windows run failed: $(cat "$work/windows.out")"
    cmp -s "$flight/photos/linux-$name.txt" "$flight/photos/windows-$name.txt" ||
        fail "$name: the photo logs differ"
    report "$work/linux.out" "$flight" | sed "s/linux-$name/OUTPUT/g" > "$work/linux.report"
    report "$work/windows.out" "$flight" | sed "s/windows-$name/OUTPUT/g" > "$work/windows.report"
    diff -u "$work/linux.report" "$work/windows.report" > "$work/report.diff" ||
        fail "$name: the reports differ: $(cat "$work/report.diff")"
    rm -f "$flight/photos/linux-$name.txt" "$flight/photos/windows-$name.txt"
}

"$linux_bin/quindle-sample-flight" "$work/first" > /dev/null
"$linux_bin/quindle-sample-flight" --first-counter 245 --stray-photo --wrapped-counter \
    "$work/second" > /dev/null
runs=0
# The presets come with their own separator; the user's layout takes any.
for format in agisoft pix4d odm; do
    compare_run "$work/first" IMG_0001.JPG "$format" --format "$format"
    runs=$((runs + 1))
done
for separator in tab comma semicolon space; do
    compare_run "$work/first" IMG_0001.JPG "user-$separator" --format user --separator "$separator" \
        --columns Counter,Time,Latitude,Longitude
    runs=$((runs + 1))
done
compare_run "$work/second" IMG_9990.JPG second-flight --start 245
compare_run "$work/first" IMG_0001.JPG user-columns --format user --separator comma \
    --columns Longitude,Latitude,Counter
runs=$((runs + 2))

# A photo named with "ä": UTF-8 on Linux, the ANSI code page's 0xE4 on Windows.
mv "$work/first/photos/IMG_0005.JPG" "$work/first/photos/IMG_0005_ä.JPG"
compare_ansi() {
    "$linux_bin/quindle-cli" --log "$work/first/trigger.txt" --photo "$work/first/photos/IMG_0001.JPG" \
        --output linux-ansi.txt --lang EN --quiet > /dev/null 2>&1 || fail "ä: the Linux run failed"
    "$wine" "$windows_folder/quindle-cli.exe" --log "$(windows_path "$work/first/trigger.txt")" \
        --photo "$(windows_path "$work/first/photos/IMG_0001.JPG")" --output windows-ansi.txt \
        --lang EN --quiet \
        > /dev/null 2>&1 || fail "ä: the Windows run failed"
    iconv -f UTF-8 -t CP1252 "$work/first/photos/linux-ansi.txt" > "$work/linux-ansi-1252.txt"
    cmp -s "$work/linux-ansi-1252.txt" "$work/first/photos/windows-ansi.txt" ||
        fail "ä: the Windows photo log is not the Linux one in code page 1252"
    grep -q "IMG_0005_$(printf '\344').JPG" "$work/first/photos/windows-ansi.txt" ||
        fail "ä: the Windows photo log does not hold the byte 0xE4"
}
compare_ansi
runs=$((runs + 1))

if [ "$failures" -ne 0 ]; then
    echo "windows-compare: $failures faults in $runs comparisons" >&2
    exit 1
fi
echo "windows-compare: quindle-cli.exe and quindle-cli agree in all $runs comparisons"
