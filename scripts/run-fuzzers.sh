#!/usr/bin/env bash
# Runs every libFuzzer target of a `make fuzz` build for a bounded time, a few at once.
# Usage: run-fuzzers.sh BUILD_DIR SECONDS [PARALLEL]
# Each target starts from its seeds (fuzz/seeds/<target>) and keeps what it learns in
# BUILD_DIR/fuzz-corpus/<target>; a crash leaves its input in BUILD_DIR/fuzz-crashes/<target>.
set -uo pipefail

build=${1:?build folder}
seconds=${2:?seconds per target}
parallel=${3:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
targets=(WebSocketMessageFuzzer BinaryFrameFuzzer SideSocketHeaderFuzzer DeviceInfoFuzzer ArtRecordFuzzer KnownTvsFuzzer
    FileRequestFuzzer AppReplyFuzzer FeedParserFuzzer IcsFeedFuzzer)

export QT_QPA_PLATFORM=offscreen
# Qt keeps a few global objects for the life of the process; they are not the inputs' leaks.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

run() {
    local target=$1
    local corpus="$build/fuzz-corpus/$target" crashes="$build/fuzz-crashes/$target"
    mkdir -p "$corpus" "$crashes"
    "$build/fuzz/$target" "$corpus" "$root/fuzz/seeds/$target" -max_total_time="$seconds" \
        -rss_limit_mb=2048 -max_len=262144 -artifact_prefix="$crashes/" -print_final_stats=1 \
        > "$build/fuzz-$target.log" 2>&1
    local status=$?
    echo $status > "$build/fuzz-$target.status"
    local runs
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz-$target.log" | grep -o '[0-9]*$')
    if [ $status -eq 0 ]; then
        echo "$target: ${runs:-?} executions in ${seconds}s, no crash"
    else
        echo "$target: FAILED after ${runs:-?} executions (exit $status); see $build/fuzz-$target.log and $crashes"
    fi
    return $status
}

for target in "${targets[@]}"; do
    rm -f "$build/fuzz-$target.status"
    run "$target" &
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
        wait -n
    done
done
wait
failed=0
for target in "${targets[@]}"; do
    [ "$(cat "$build/fuzz-$target.status" 2>/dev/null)" = 0 ] || failed=1
done
exit $failed
