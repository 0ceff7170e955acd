#!/bin/sh
# Builds the fuzz targets with clang and runs each in turn for FUZZ_SECONDS
# (default 60). Seeds come from fuzz_make_seeds; what a run learns stays in the
# build folder's corpus for the next one, and inputs that fail land in crashes/.
# FUZZ_TARGETS picks some of the targets; extra arguments go to every fuzzer.
set -eu
cd "$(dirname "$0")/.."

BUILD=${FUZZ_BUILD:-build-fuzz}
SECONDS_EACH=${FUZZ_SECONDS:-60}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
TARGETS=${FUZZ_TARGETS:-"fuzz_trigger_log fuzz_dataflash_binary fuzz_dataflash_text fuzz_ulog fuzz_dji_mrk fuzz_event_time fuzz_language_file fuzz_exif_read_date fuzz_exif_thumbnail"}

cmake -S . -B "$BUILD" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUINDLE_FUZZ=ON -DQUINDLE_BUILD_TESTS=OFF -DQUINDLE_BUILD_BENCH=OFF
# shellcheck disable=SC2086 # the target list splits on purpose
cmake --build "$BUILD" -j "$JOBS" --target fuzz_make_seeds $TARGETS
"$BUILD/bin/fuzz_make_seeds" "$BUILD/fuzz/seeds"

failed=""
for target in $TARGETS; do
    corpus="$BUILD/fuzz/corpus/$target"
    crashes="$BUILD/fuzz/crashes/$target"
    mkdir -p "$corpus" "$crashes"
    echo "== $target: $SECONDS_EACH s"
    if ! QT_QPA_PLATFORM=offscreen "$BUILD/bin/$target" -max_total_time="$SECONDS_EACH" \
        -print_final_stats=1 -artifact_prefix="$crashes/" "$@" \
        "$corpus" "$BUILD/fuzz/seeds/$target"; then
        failed="$failed $target"
    fi
done
if [ -n "$failed" ]; then
    echo "fuzzing found failures in:$failed (inputs in $BUILD/fuzz/crashes)" >&2
    exit 1
fi
