#!/bin/sh
# Runs a Wine command with an X display of its own (Xvfb). Wine fixes the display of a session
# when its desktop starts, so a session that is still running (perhaps started without a display)
# has to end first, and ours has to end before its Xvfb goes away. A session that does not end
# within two minutes is left alone.
set -u
timeout 120 wineserver -w || true
exec xvfb-run -a sh -c '"$@"; status=$?; timeout 120 wineserver -w; exit $status' with_display "$@"
