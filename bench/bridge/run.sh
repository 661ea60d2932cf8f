#!/usr/bin/env bash
# Page-API throughput against the bare prompt transport, in one run of one engine (offscreen):
# forwarded hxapi.getItem against the forwarded echo, hxapi.getItemSync against the synchronous
# echo, and hxapi.invoke('getItem') against forwarded hxapi.getItem. Prints medians of three
# alternating repeats, the three ratios (goals: forwarded at least 1.0, synchronous at least 0.9,
# invoke at least 1.0),
# the CPU per call of each thread group and the browser-side steps measured natively.
#   bench/bridge/run.sh [N] [build-dir]       N calls per measurement, default 2000
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
count=${1:-2000}
build=${2:-$root/build/native}

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cmake --build "$build" -j 2 --target bridge_bench >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
fi
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
# The engine's start-up chatter goes to the standard error stream: shown only when the run fails.
if ! "$build/bin/bridge_bench" "$count" 2>"$log"; then
    tail -n 20 "$log" >&2
    exit 1
fi
