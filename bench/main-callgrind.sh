#!/usr/bin/env bash
# Tessiro with its window under callgrind on a private dummy JACK server, eight mda ePiano slots
# playing the chord stream: the main thread's instructions over a window of time, in all or
# inside one function (COUNT, as callgrind's --toggle-collect takes it), and how often the
# functions whose names begin with each of CALLS' comma-separated texts were called. Presses Start over
# the accessibility bus:
#   tests/atspi/run-atspi.sh bench/main-callgrind.sh [BUILD_DIR]
#   SECONDS_RUN=20, COUNT='tessiro::MeterOverlay::paintEvent*', CALLS='paintLook', KEEP=folder
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
seconds=${SECONDS_RUN:-20}
probe=${TESSIRO_ATSPI_PROBE:?run under tests/atspi/run-atspi.sh}
uri=http://drobilla.net/plugins/mda/EPiano
maker=$(lv2info "$uri" | sed -n 's/^[[:space:]]*Author:[[:space:]]*//p' | head -1)
work=$(mktemp -d)
server="tessiro-maincg-$$"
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
export LV2_PATH=/usr/lib/lv2 LANGUAGE=en
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" HOME="$work/home"
mkdir -p "$work/data/Tessiro" "$HOME"
# A client under valgrind runs many times slower than the period: the server waits for it.
jackd -n "$server" --no-realtime -t 60000 -d dummy -r 48000 -p 256 -C 2 -P 2 \
    >"$work/jackd.log" 2>&1 &
jack=$!
for _ in $(seq 1 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
"$build/bench/bench_peer_cpu_helper" chords 100000 &
pids+=($!)
"$build/bench/bench_peer_cpu_helper" setup "$work/data/Tessiro" "$uri" "$maker" >/dev/null

counted=()
[ -n "${COUNT:-}" ] && counted=(--collect-atstart=no "--toggle-collect=$COUNT")
valgrind --tool=callgrind --separate-threads=yes "${counted[@]}" \
    --callgrind-out-file="$work/cg" "$build/src/tessiro" --setup 1 >"$work/tessiro.log" 2>&1 &
tessiro=$!
pids+=($tessiro)
for _ in $(seq 1 240); do "$probe" do tessiro Start Press >/dev/null 2>&1 && break; sleep 0.5; done
for _ in $(seq 1 6000); do grep -q "^Slot 8: " "$work/tessiro.log" && break; sleep 0.1; done
grep -q "^Slot 8: " "$work/tessiro.log" || { cat "$work/tessiro.log" >&2; exit 1; }
sleep 5 # past loading and the first notes
callgrind_control -z "$tessiro" >/dev/null
sleep "$seconds"
callgrind_control -d "$tessiro" >/dev/null
kill "$tessiro"
wait "$tessiro" 2>/dev/null || true
[ -n "${KEEP:-}" ] && mkdir -p "$KEEP" && cp "$work"/cg.1-* "$KEEP"/
main=$(ls "$work"/cg.1-01)
echo "== main thread, ${COUNT:-everything}, $seconds s: $(sed -n 's/^summary: //p' "$main") instructions"
if [ -n "${CALLS:-}" ]; then
    python3 - "$main" "$CALLS" <<'PY'
import re
import sys
# Names that begin with the text: a virtual call through a thunk counts once.
path, names = sys.argv[1], sys.argv[2].split(",")
ids, counts, pending = {}, dict.fromkeys(names, 0), None
with open(path) as profile:
    for line in profile:
        m = re.match(r"c?fn=\((\d+)\)(?: (.*))?", line)
        if m:
            if m.group(2):
                for name in names:
                    if m.group(2).startswith(name):
                        ids[m.group(1)] = name
            pending = ids.get(m.group(1)) if line.startswith("cfn=") else None
            continue
        if pending and line.startswith("calls="):
            counts[pending] += int(line.split("=")[1].split()[0])
            pending = None
for name in names:
    print(f"   {name}: {counts[name]} calls")
PY
fi
