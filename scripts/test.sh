#!/usr/bin/env bash
# Installs what is missing, builds every preset and runs every test: the native suite (with the
# real browser engine offscreen), the same core suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM=offscreen

status=0
for preset in native asan mingw; do
  echo "=== build: $preset"
  bash scripts/build.sh "$preset"
done
for preset in native asan mingw; do
  echo "=== test: $preset"
  if ! ctest --preset "$preset" --timeout 900; then
    status=1
  fi
done
exit $status
