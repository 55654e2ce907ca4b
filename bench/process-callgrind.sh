#!/usr/bin/env bash
# Tessiro itself under callgrind on a private dummy JACK server, eight mda ePiano slots playing
# the chord stream: instructions per cycle of every thread of the process but the main one,
# libjack included, the plug-ins' own code left out (what runs in their shared objects).
#   bench/process-callgrind.sh [BUILD_DIR]   FRAMES=256, SECONDS_RUN=40, KEEP=folder for the dump
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
frames=${FRAMES:-256}
seconds=${SECONDS_RUN:-40}
export QT_QPA_PLATFORM=offscreen
. "$root/bench/playing-rig.sh"

valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$work/cg" \
    "$build/src/tessiro" --headless --setup 1 >"$work/tessiro.log" 2>&1 &
tessiro=$!
pids+=($tessiro)
await_playing
count_window "$tessiro" "$seconds"
python3 "$root/bench/callgrind_threads.py" "$work"/cg.1-* |
    sed "s/^/== Tessiro under callgrind, 8 x mda ePiano, $frames frames: /"
