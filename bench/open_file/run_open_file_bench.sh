#!/usr/bin/env bash
# openFile against curl, side by side in one run, interleaved, from one local HTTP server:
#
# 1. openFile of a 256 MiB document into an empty cache, named copy included, against `curl -o`
#    followed by `sync <file>` (openFile flushes the cached document to disk before it names it,
#    so that a power cut never leaves a torn document that is then used again). Goals: median at
#    most 1.0 times curl -o + sync; resident memory growth under 16 MiB. The same with the
#    progress windows of the program (offscreen), which must cost nothing measurable.
# 2. A second openFile of the unchanged document served with "Cache-Control: no-cache": one
#    conditional request. Goal: median at most 1.2 times a bare `curl -I` to the same server.
#
# Every timed step starts after a `sync`, so that one step's writing does not fall into the
# next one's time. openFile's named copy reaches the disk after openFile has answered; the
# figure "copy flushed after" says how long after.
#
#   bench/open_file/run_open_file_bench.sh [build folder (default build/native)] [runs (default 5)]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build/native}
runs=${2:-5}
bench=$build/bin/open_file_bench
windows_bench=$build/bin/open_file_windows_bench
size_mib=256
again=21

for program in "$bench" "$windows_bench"; do
  if [ ! -x "$program" ]; then
    echo "build it first: cmake --build $build --target $(basename "$program")" >&2
    exit 2
  fi
done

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
python3 "$here/document_server.py" "$work/srv" "$port" >/dev/null 2>&1 &
server_pid=$!
url="http://127.0.0.1:$port/document.dat"
changeable="http://127.0.0.1:$port/changeable/document.dat"
for _ in $(seq 50); do
  curl -s -o /dev/null -r 0-0 "$url" && break
  sleep 0.1
done

now() { date +%s.%N; }
field() { echo "$1" | sed -n "s/.*$2=\([0-9.-]*\).*/\1/p"; }
synced_times=(); open_times=(); windows_times=(); growths=(); flushes=()
head_times=(); again_times=()
for i in $(seq "$runs"); do
  sync
  start=$(now)
  curl -s -f -o "$work/curl.dat" "$url"
  sync "$work/curl.dat"
  synced_times+=("$(awk -v a="$start" -v b="$(now)" 'BEGIN {print b - a}')")
  rm -f "$work/curl.dat"

  sync
  line=$("$bench" "$url" "$work/cache")
  open_times+=("$(field "$line" seconds)")
  growths+=("$(field "$line" rss_growth_kib)")
  flushes+=("$(field "$line" copy_flushed_after)")
  rm -rf "$work/cache"

  sync
  line=$("$windows_bench" "$url" "$work/cache" 2>/dev/null)
  windows_times+=("$(field "$line" seconds)")
  rm -rf "$work/cache"

  for _ in $(seq "$again"); do
    head_times+=("$(curl -s -f -I -o /dev/null -w '%{time_total}' "$changeable")")
  done
  sync
  line=$("$bench" "$changeable" "$work/cache" "$again")
  again_times+=("$(field "$line" again_median_seconds)")
  rm -rf "$work/cache"
  echo "run $i: curl -o + sync ${synced_times[-1]} s, openFile ${open_times[-1]} s" \
    "(copy flushed ${flushes[-1]} s later), with windows ${windows_times[-1]} s," \
    "rss growth ${growths[-1]} KiB; second openFile ${again_times[-1]} s"
done

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
synced_median=$(median "${synced_times[@]}")
open_median=$(median "${open_times[@]}")
windows_median=$(median "${windows_times[@]}")
flush_median=$(median "${flushes[@]}")
head_median=$(median "${head_times[@]}")
again_median=$(median "${again_times[@]}")
max_growth=$(printf '%s\n' "${growths[@]}" | sort -g | tail -1)
ratio=$(awk -v a="$open_median" -v b="$synced_median" 'BEGIN {print a / b}')
windows_ratio=$(awk -v a="$windows_median" -v b="$open_median" 'BEGIN {print a / b}')
again_ratio=$(awk -v a="$again_median" -v b="$head_median" 'BEGIN {print a / b}')

printf 'document: %d MiB, runs: %d, %d nproc\n' "$size_mib" "$runs" "$(nproc)"
printf 'curl -o + sync:          %.3f s\n' "$synced_median"
printf 'openFile:                %.3f s (%.2f x curl -o + sync, goal <= 1.00); copy flushed %.3f s later\n' \
  "$open_median" "$ratio" "$flush_median"
printf 'openFile with windows:   %.3f s (%.2f x openFile)\n' "$windows_median" "$windows_ratio"
printf 'rss growth max:          %d KiB (goal < 16384)\n' "$max_growth"
printf 'curl -I (time_total):    %.6f s\n' "$head_median"
printf 'second openFile:         %.6f s (%.2f x curl -I, goal <= 1.20)\n' "$again_median" "$again_ratio"
ok=1
awk -v r="$ratio" 'BEGIN {exit !(r <= 1.00)}' || ok=0
awk -v r="$again_ratio" 'BEGIN {exit !(r <= 1.20)}' || ok=0
(( max_growth < 16384 )) || ok=0
[ "$ok" = 1 ] && echo "goals met" || { echo "goals NOT met"; exit 1; }
