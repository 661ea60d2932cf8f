#!/bin/sh
# Builds and runs the long stress run offscreen. Usage: run.sh [build folder] (default build/native).
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build/native}
cmake --build "$build" -j 2 --target stress_bench
export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM="offscreen:configfile=$root/tests/browser/offscreen.json"
exec "$build/bin/stress_bench" --gtest_filter='Stress*'
