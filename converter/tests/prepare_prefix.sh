#!/bin/sh
# Prepares the test Wine prefix for the Mirvox tests: registers the server and the substitute
# viewer control, and lets windows appear and disappear without waiting for a window manager
# (Xvfb has none).
# Usage: prepare_prefix.sh <Mirvox.exe> <viewer_substitute.dll>
set -eu
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
wine "$1" /regserver
wine regsvr32 /s "$(winepath -w "$2")"
