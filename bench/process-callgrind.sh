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
uri=http://drobilla.net/plugins/mda/EPiano
maker=$(lv2info "$uri" | sed -n 's/^[[:space:]]*Author:[[:space:]]*//p' | head -1)
work=$(mktemp -d)
server="tessiro-cg-$$"
pids=()
jack=

cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    if [ -n "$jack" ]; then kill "$jack" 2>/dev/null || true; fi
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

export JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER=$server
export LV2_PATH=/usr/lib/lv2 LANGUAGE=en QT_QPA_PLATFORM=offscreen
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" HOME="$work/home"
mkdir -p "$work/data/Tessiro" "$HOME"
# A client under valgrind runs many times slower than the period: the server waits for it.
jackd -n "$server" --no-realtime -t 60000 -d dummy -r 48000 -p "$frames" -C 2 -P 2 \
    >"$work/jackd.log" 2>&1 &
jack=$!
for _ in $(seq 1 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
"$build/bench/bench_peer_cpu_helper" chords 100000 &
pids+=($!)
"$build/bench/bench_peer_cpu_helper" setup "$work/data/Tessiro" "$uri" "$maker" >/dev/null
# Tessiro sets the server's period to its own buffer size (256 unless chosen): choose ours.
mkdir -p "$work/config/Tessiro"
echo "{\"buffer\": $frames}" >"$work/config/Tessiro/preferences.json"

valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$work/cg" \
    "$build/src/tessiro" --headless --setup 1 >"$work/tessiro.log" 2>&1 &
tessiro=$!
pids+=($tessiro)
for _ in $(seq 1 6000); do grep -q "^Slot 8: " "$work/tessiro.log" && break; sleep 0.1; done
grep -q "^Slot 8: " "$work/tessiro.log" || { cat "$work/tessiro.log" >&2; exit 1; }
sleep 5 # past loading and the first notes
callgrind_control -z "$tessiro" >/dev/null
sleep "$seconds"
callgrind_control -d "$tessiro" >/dev/null
kill "$tessiro"
wait "$tessiro" 2>/dev/null || true
[ -n "${KEEP:-}" ] && mkdir -p "$KEEP" && cp "$work"/cg.1-* "$KEEP"/
python3 "$root/bench/callgrind_threads.py" "$work"/cg.1-* |
    sed "s/^/== Tessiro under callgrind, 8 x mda ePiano, $frames frames: /"
