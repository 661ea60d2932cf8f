#!/usr/bin/env bash
# Extraction by the Windows installer's own extractor under Wine against `unzip -o` run natively
# on the same archive, alternating, each into a folder it has filled before (so both overwrite,
# as a second installation does). Whole program runs: the Wine figure includes starting the
# program under an already running Wine server. Prints the medians and the ratio (goal: at most
# 1.2).
#   bench/installer/run_wine.sh [mingw-build-dir]      RUNS=9 ARCHIVE=<zip> to override
# Without ARCHIVE, a payload shaped like the shipped one is made once and kept: 76 entries with
# two folder entries, about 244 MB unpacked and 91 MB packed.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/mingw}
runs=${RUNS:-9}
command -v unzip >/dev/null || { echo "unzip is not installed" >&2; exit 1; }

cmake --build "$build" -j 2 --target installer_extract_bench >/dev/null
bench=$build/bin/installer_extract_bench.exe

archive=${ARCHIVE:-$build/bench-installer/payload-like.zip}
if [ ! -f "$archive" ]; then
    stage=$build/bench-installer/stage
    rm -rf "$stage" && mkdir -p "$stage/locales" "$stage/swiftshader"
    # 24 files that do not compress (libraries, snapshots): 85 MB; 50 that do (packs, locales).
    for i in $(seq 1 22); do head -c $((3700 * 1024)) /dev/urandom >"$stage/lib$i.dll"; done
    head -c $((2 * 1024 * 1024)) /dev/urandom >"$stage/swiftshader/libEGL.dll"
    head -c $((2 * 1024 * 1024)) /dev/urandom >"$stage/swiftshader/libGLESv2.dll"
    for i in $(seq 1 50); do
        awk -v i="$i" -v n=$((3200 * 1024)) 'BEGIN { while (s < n) {
            l = "resource " i " line " k " " (k * 7919 % 104729) "\n"; printf "%s", l
            s += length(l); k++ } }' >"$stage/locales/pack$i.pak"
    done
    (cd "$stage" && zip -q -r -X "$archive.partial" . && mv "$archive.partial" "$archive")
    rm -rf "$stage"
fi

export WINEPREFIX=${WINEPREFIX:-$build/wineprefix} WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
wineserver -p >/dev/null 2>&1 || true  # one server for every run, started once
wine "$bench" "$archive" "$(winepath -w "$work/warm")" >/dev/null

now() { date +%s%N; }
ours=() theirs=()
target=$(winepath -w "$work/ours")
for ((i = 0; i <= runs; i++)); do
    t0=$(now); wine "$bench" "$archive" "$target" >/dev/null; t1=$(now)
    unzip -o -q "$archive" -d "$work/unzip"; t2=$(now)
    if ((i > 0)); then  # the first round only warms the caches and fills the folders
        ours+=($(((t1 - t0) / 1000))) theirs+=($(((t2 - t1) / 1000)))
    fi
done
diff -r "$work/ours" "$work/unzip" >/dev/null || { echo "the two extractions differ" >&2; exit 1; }

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
m_ours=$(median "${ours[@]}")
m_unzip=$(median "${theirs[@]}")
entries=$(unzip -Z1 "$archive" | wc -l)
echo "archive: $archive ($(stat -c %s "$archive") bytes, $entries entries), $runs runs each"
awk -v a="$m_ours" -v b="$m_unzip" 'BEGIN {
    printf "installer extraction under Wine: %.1f ms (median, whole program)\n", a / 1000
    printf "unzip -o (native):               %.1f ms (median)\n", b / 1000
    printf "ratio:                           %.2f (goal <= 1.20)\n", a / b }'
