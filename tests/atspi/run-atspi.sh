#!/usr/bin/env bash
# Runs the AT-SPI test program on a private session bus and X server, with Qt's accessibility
# bridge switched on.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export TESSIRO_ATSPI_PROBE="$here/atspi_probe.py"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
