#!/usr/bin/env bash
# Configures and builds one preset: native (default), asan or mingw.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-native}"
jobs="${KAVRIN_JOBS:-$(nproc)}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
