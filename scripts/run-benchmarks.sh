#!/usr/bin/env bash
# Runs every benchmark binary of a build folder, one after another.
set -euo pipefail
dir=${1:-build-bench}
found=0
while IFS= read -r bin; do
    found=1
    echo "== $(basename "$bin")"
    "$bin" --benchmark_counters_tabular=true
done < <(find "$dir/bench" -type f -executable -name 'korvel_bench_*' | sort)
[ "$found" -eq 1 ] || echo "No benchmarks built yet."
