#!/bin/sh
# Builds the fuzz targets with clang and runs each for a bounded time.
#   fuzz/run.sh [seconds-per-target] [target...]
# Seeds come from fuzz/corpus/<target>/; what the fuzzer adds goes to build/fuzz/corpus/ and
# crash inputs to build/fuzz/artifacts/<target>/. Exits non-zero when a target fails.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-"fuzz_command_line fuzz_parse_int fuzz_envelope fuzz_item_key fuzz_reply_literal fuzz_doc_list fuzz_server_defaults"}

cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
# shellcheck disable=SC2086
cmake --build "$build" -j 2 --target $targets

failed=""
for target in $targets; do
    work="$build/corpus/$target"
    artifacts="$build/artifacts/$target"
    mkdir -p "$work" "$artifacts"
    echo "== $target: ${seconds}s"
    if ! "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=4096 -print_final_stats=1 -artifact_prefix="$artifacts/" \
        "$work" "$root/fuzz/corpus/$target" 2>"$build/$target.log"; then
        echo "!! $target failed; see $build/$target.log and $artifacts/"
        failed="$failed $target"
    fi
    grep -E '^stat::number_of_executed_units|^Done' "$build/$target.log" || true
done

if [ -n "$failed" ]; then
    echo "Failed:$failed"
    exit 1
fi
echo "All targets ran without a fault."
