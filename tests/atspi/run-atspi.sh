#!/usr/bin/env bash
# Runs the AT-SPI test program on a private session bus and X server, with Qt's accessibility
# bridge switched on. The accessibility bus puts its socket in the runtime folder (without one,
# in the user's cache folder, under the same name for every session): a private one keeps a
# session that ends beside this one from taking this one's bus away. The folder is left behind
# empty: exec keeps a signal to this script reaching the session.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export TESSIRO_ATSPI_PROBE="$here/atspi_probe.py"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
XDG_RUNTIME_DIR=$(mktemp -d -t tessiro-atspi.XXXXXX)
export XDG_RUNTIME_DIR
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
