#!/usr/bin/env bash
# Extraction of the installer payload by the installer's own extractor against `unzip -o` of
# the same archive, in the same run, alternating, each into a folder it has filled before (so
# both overwrite, as a second installation does). Prints the median wall time of whole
# process runs and the ratio (goal: at most 1.1).
#   bench/installer/run.sh [build-dir]        RUNS=15 ARCHIVE=<zip> to override
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/native}
runs=${RUNS:-15}

cmake --build "$build" -j 2 --target installer_extract_bench >/dev/null
bench=$build/bin/installer_extract_bench
archive=${ARCHIVE:-$build/installer/kavrin.zip}
command -v unzip >/dev/null || { echo "unzip is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }
ours=() theirs=()
for ((i = 0; i <= runs; i++)); do
    t0=$(now); "$bench" "$archive" "$work/ours" >/dev/null; t1=$(now)
    unzip -o -q "$archive" -d "$work/unzip"; t2=$(now)
    if ((i > 0)); then  # the first round only warms the caches and fills the folders
        ours+=($(((t1 - t0) / 1000))) theirs+=($(((t2 - t1) / 1000)))
    fi
done
diff -r "$work/ours" "$work/unzip" >/dev/null || { echo "the two extractions differ" >&2; exit 1; }

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
m_ours=$(median "${ours[@]}")
m_unzip=$(median "${theirs[@]}")
size=$(stat -c %s "$archive")
echo "archive: $archive ($size bytes), $runs runs each"
awk -v a="$m_ours" -v b="$m_unzip" 'BEGIN {
    printf "installer extraction: %.1f ms (median)\n", a / 1000
    printf "unzip -o:             %.1f ms (median)\n", b / 1000
    printf "ratio:                %.2f (goal <= 1.10)\n", a / b }'
