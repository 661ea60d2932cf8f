#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program on its embedded default: the bundled
# dashboard server on 127.0.0.1:10080 and HXKavrin showing it. With a display the program runs
# until its window is closed; without one it runs under Xvfb, saves a screenshot of the screen
# once the dashboard has loaded, prints its path and ends by itself.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh native

bin="$PWD/build/native/bin"
port="${KAVRIN_DASHBOARD_PORT:-10080}"
work="$(mktemp -d /tmp/kavrin-run.XXXXXX)"
export QTWEBENGINE_DISABLE_SANDBOX=1

server_pid=""
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT

"$bin/dashboard_server" --port="$port" >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do
  grep -q "listening on" "$work/server.out" && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log"; exit 1; }
  sleep 0.1
done
echo "dashboard server: http://127.0.0.1:$port/kavrin/"

# The program stores where its dashboard is, exactly as the installer has it do.
"$bin/HXKavrin" cmd=10080 ip=127.0.0.1 port="$port"

if [ -n "${DISPLAY:-}" ]; then
  "$bin/HXKavrin" "$@"
  exit 0
fi

shot="$work/HXKavrin.png"
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  "$1" "${@:4}" &
  program=$!
  for _ in $(seq 300); do
    grep -q "GET /kavrin/dashboard.js" "$2" && break
    sleep 0.1
  done
  sleep 3
  import -window root "$3"
  kill $program
  wait $program 2>/dev/null || true
' run "$bin/HXKavrin" "$work/server.log" "$shot" "$@"
echo "screenshot of the dashboard in HXKavrin: $shot"
