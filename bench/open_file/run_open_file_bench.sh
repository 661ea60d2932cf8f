#!/usr/bin/env bash
# openFile of a 256 MiB document from a local HTTP server against `curl -o` of the same document,
# in the same run, interleaved. Goals: openFile's median time at most 1.1 times curl's, and the
# resident memory growth during the download under 16 MiB.
#
# openFile flushes the cached document to disk before it names it (a power cut must not leave a
# torn document in the cache, which is never checked again); `curl -o` leaves it in the page
# cache. The script therefore also times `curl -o` followed by `sync <file>`, the like-for-like
# figure.
#
#   bench/open_file/run_open_file_bench.sh [build folder (default build/native)] [runs (default 5)]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build/native}
runs=${2:-5}
bench=$build/bin/open_file_bench
size_mib=256

if [ ! -x "$bench" ]; then
  echo "build it first: cmake --build $build --target open_file_bench" >&2
  exit 2
fi

work=$(mktemp -d /tmp/open-file-bench.XXXXXX)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/srv"
head -c $((size_mib * 1024 * 1024)) /dev/urandom > "$work/srv/document.dat"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$work/srv" "$port" >/dev/null 2>&1 &
server_pid=$!
url="http://127.0.0.1:$port/document.dat"
for _ in $(seq 50); do
  curl -s -o /dev/null -r 0-0 "$url" && break
  sleep 0.1
done

now() { date +%s.%N; }
curl_times=()
synced_times=()
open_times=()
growths=()
for i in $(seq "$runs"); do
  curl_times+=("$(curl -s -f -o "$work/curl.dat" -w '%{time_total}' "$url")")
  rm -f "$work/curl.dat"

  start=$(now)
  curl -s -f -o "$work/curl.dat" "$url"
  sync "$work/curl.dat"
  synced_times+=("$(awk -v a="$start" -v b="$(now)" 'BEGIN {print b - a}')")
  rm -f "$work/curl.dat"

  line=$("$bench" "$url" "$work/cache")
  open_times+=("$(echo "$line" | sed -n 's/.*seconds=\([0-9.]*\).*/\1/p')")
  growths+=("$(echo "$line" | sed -n 's/.*rss_growth_kib=\([0-9-]*\).*/\1/p')")
  rm -rf "$work/cache"
  echo "run $i: curl ${curl_times[-1]} s, curl+sync ${synced_times[-1]} s," \
    "openFile ${open_times[-1]} s, rss growth ${growths[-1]} KiB"
done

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
curl_median=$(median "${curl_times[@]}")
synced_median=$(median "${synced_times[@]}")
open_median=$(median "${open_times[@]}")
max_growth=$(printf '%s\n' "${growths[@]}" | sort -g | tail -1)
ratio=$(awk -v a="$open_median" -v b="$curl_median" 'BEGIN {print a / b}')
synced_ratio=$(awk -v a="$open_median" -v b="$synced_median" 'BEGIN {print a / b}')

printf 'document: %d MiB, runs: %d\n' "$size_mib" "$runs"
printf 'curl -o median:   %.3f s\n' "$curl_median"
printf 'curl -o + sync:   %.3f s\n' "$synced_median"
printf 'openFile median:  %.3f s (%.2f x curl -o, goal <= 1.10; %.2f x curl -o + sync)\n' \
  "$open_median" "$ratio" "$synced_ratio"
printf 'rss growth max:   %d KiB (goal < 16384)\n' "$max_growth"
ok=1
awk -v r="$ratio" 'BEGIN {exit !(r <= 1.10)}' || ok=0
(( max_growth < 16384 )) || ok=0
[ "$ok" = 1 ] && echo "goals met" || { echo "goals NOT met"; exit 1; }
