#!/usr/bin/env bash
# Tessiro with its window under callgrind on a private dummy JACK server, eight mda ePiano slots
# playing the chord stream: the main thread's instructions over a window of time, in all or
# inside one function (COUNT, as callgrind's --toggle-collect takes it), and how often the
# functions whose names begin with each of CALLS' comma-separated texts were called. Presses
# Start over the accessibility bus:
#   tests/atspi/run-atspi.sh bench/main-callgrind.sh [BUILD_DIR]
#   SECONDS_RUN=20, COUNT='tessiro::MeterOverlay::paintEvent*', CALLS='paintLook', KEEP=folder
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
seconds=${SECONDS_RUN:-20}
probe=${TESSIRO_ATSPI_PROBE:?run under tests/atspi/run-atspi.sh}
frames=256
. "$root/bench/playing-rig.sh"

counted=()
[ -n "${COUNT:-}" ] && counted=(--collect-atstart=no "--toggle-collect=$COUNT")
valgrind --tool=callgrind --separate-threads=yes "${counted[@]}" \
    --callgrind-out-file="$work/cg" "$build/src/tessiro" --setup 1 >"$work/tessiro.log" 2>&1 &
tessiro=$!
pids+=($tessiro)
for _ in $(seq 1 240); do "$probe" do tessiro Start Press >/dev/null 2>&1 && break; sleep 0.5; done
await_playing
count_window "$tessiro" "$seconds"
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
