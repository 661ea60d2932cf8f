#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program on its embedded default.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh native

bin=build/native/bin
echo "=== configuration-only run: HXKavrin cmd=10080 ip=127.0.0.1 port=10080"
"$bin/HXKavrin" cmd=10080 ip=127.0.0.1 port=10080
echo "=== stored record ($bin/res/local/IMServerConf):"
cat "$bin/res/local/IMServerConf"
