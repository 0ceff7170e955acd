#!/bin/sh
# Sends flights of growing size through the command line and prints the peak
# memory of each run, so that its growth with the size can be seen. Sizes are
# EVENTS:PHOTOS pairs; every run must pair each photo and write its photo log.
set -eu
cd "$(dirname "$0")/.."

BUILD=${BUILD:-build-rel}
SIZES=${SCALE_SIZES:-"250000:2500 500000:5000 1000000:10000"}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUINDLE_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target quindle-cli exif quindle-scale-flight

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%10s %8s %10s %14s\n' events photos seconds "peak RSS (kB)"
for size in $SIZES; do
    events=${size%:*}
    photos=${size#*:}
    flight="$work/$events"
    "$BUILD/bin/quindle-scale-flight" "$flight" "$events" "$photos"
    /usr/bin/time -v -o "$flight/time.txt" "$BUILD/bin/quindle-cli" --quiet \
        --log "$flight/trigger.txt" --photo "$flight/photos/IMG_000001.JPG"
    # Two header lines, then one line per photo.
    lines=$(wc -l <"$flight/photos/photolog.txt")
    if [ "$lines" -ne $((photos + 2)) ]; then
        echo "photo log of $events events has $lines lines, not $((photos + 2))" >&2
        exit 1
    fi
    peak=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$flight/time.txt")
    elapsed=$(sed -n 's/^[[:space:]]*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$flight/time.txt")
    printf '%10s %8s %10s %14s\n' "$events" "$photos" "$elapsed" "$peak"
    rm -rf "$flight"
done
