#!/usr/bin/env bash
# Tessiro beside eight jalv processes, each set playing eight mda ePiano instances from the same
# chord stream on one private dummy JACK server, at 64 and 256 frames. Prints the CPU seconds
# per second of each thread (from /proc/PID/task/*/stat) over the same window, and the engine's
# own instructions per cycle (callgrind, eight slots, the instruments left out), then those of
# the whole process under callgrind on the server (bench/process-callgrind.sh, libjack included).
#   bench/install-bench-deps.sh            once: jalv and valgrind
#   scripts/build.sh release               Tessiro and the benchmarks
#   bench/peer-cpu.sh [BUILD_DIR]          WINDOW=seconds (20), FRAMES="64 256", CALLGRIND=0 skips it,
#                                          PEER=0 skips the jalv processes
# Tessiro runs --headless unless TESSIRO_WINDOW=1: then its window opens on $DISPLAY (or
# offscreen) and the script waits for Start to be pressed, as the window never starts by itself.
# With TESSIRO_WINDOW=1 under tests/atspi/run-atspi.sh the script presses Start itself (over the
# accessibility bus, as a screen reader would), measures, presses Stop and measures the stopped
# window twice: with the chord stream still playing (MIDI wakes the stopped host), then with it
# paused (no MIDI at all: only the JACK process thread should wake). With the window it also
# measures the toolkit's floor: a bare window of eight meters repainting 15 times a second.
# Each thread's line gives its CPU-s/s and its wake-ups a second (context switches):
#   TESSIRO_WINDOW=1 tests/atspi/run-atspi.sh bench/peer-cpu.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
window=${WINDOW:-20}
frames_list=${FRAMES:-"64 256"}
uri=http://drobilla.net/plugins/mda/EPiano
maker=$(lv2info "$uri" | sed -n 's/^[[:space:]]*Author:[[:space:]]*//p' | head -1)
tick=$(getconf CLK_TCK)
work=$(mktemp -d)
server="tessiro-peer-$$"
pids=()
jack=

# Ends the clients, then the server. The server too: one left behind takes one of the few
# places JACK has for servers; and so does one ended while its clients are still going, which
# leaves its entry in JACK's table of servers.
stop_all() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    pids=()
    if [ -n "$jack" ]; then
        # Until the server has let go of the ended clients.
        for _ in $(seq 1 50); do
            [ -z "$(jack_lsp 2>/dev/null | grep -v '^system:')" ] && break
            sleep 0.1
        done
        kill "$jack" 2>/dev/null || true
        wait "$jack" 2>/dev/null || true
        jack=
    fi
}

cleanup() {
    stop_all
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# "pid tid thread-name ticks switches" for every thread of the given processes; switches are
# the voluntary and involuntary context switches, so each wake-up counts once at least.
snapshot() {
    for pid in "$@"; do
        for task in /proc/"$pid"/task/*; do
            [ -r "$task/stat" ] || continue
            # The name sits in parentheses and may hold spaces: fields count from after it.
            local rest name switches
            rest=$(sed 's/^.*) //' "$task/stat")
            name=$(tr ' ' '_' <"$task/comm")
            switches=$(awk '/ctxt_switches/ {n += $2} END {print n + 0}' "$task/status")
            echo "$pid ${task##*/} $name $(echo "$rest" | awk '{print $12 + $13}') $switches"
        done
    done
}

# CPU-s/s and wake-ups a second per thread (name, pid/tid) between two snapshots, and the
# totals; a thread that started or ended inside the window is left out.
report() {
    local label=$1 before=$2 after=$3
    echo "== $label"
    printf "   %-36s %8s %9s\n" thread CPU-s/s wakes/s
    join -j 1 <(awk '{print $1"/"$2, $3, $4, $5}' "$before" | sort) \
        <(awk '{print $1"/"$2, $4, $5}' "$after" | sort) |
        awk -v t="$tick" -v w="$window" '{ k = $2 " " $1; c = ($5 - $3) / t / w; s = ($6 - $4) / w
                cpu[k] += c; wakes[k] += s; total += c; totalWakes += s }
            END { for (n in cpu) printf "   %-36s %8.4f %9.1f\n", n, cpu[n], wakes[n]
                  printf "   %-36s %8.4f %9.1f\n", "TOTAL", total, totalWakes }' |
        sort -k3 -r -n
}

# Presses a button of Tessiro's window by its accessible name until a control named as the
# second argument begins to show (the status line it leads to). A press whose answer timed out
# (the window busy loading) may still arrive: the next one waits long past that.
probe=${TESSIRO_ATSPI_PROBE:-}
shows() { "$probe" tree tessiro 2>/dev/null | grep -q "\"name\": \"$1"; }
press() {
    for _ in 1 2 3; do
        "$probe" do tessiro "$1" Press >/dev/null 2>&1 || true
        for _ in $(seq 1 60); do
            shows "$2" && return 0
            sleep 1
        done
    done
    echo "could not press $1 in Tessiro's window" >&2
    return 1
}

measure() {
    local label=$1
    shift
    sleep 5 # past loading and the first notes
    snapshot "$@" >"$work/before"
    sleep "$window"
    snapshot "$@" >"$work/after"
    report "$label" "$work/before" "$work/after" | tee -a "$work/results"
}

export JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER=$server
export LV2_PATH=/usr/lib/lv2 LANGUAGE=en
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
for frames in $frames_list; do
    jackd -n "$server" --no-realtime -d dummy -r 48000 -p "$frames" -C 2 -P 2 >"$work/jackd.log" 2>&1 &
    jack=$!
    for _ in $(seq 1 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
    "$build/bench/bench_peer_cpu_helper" chords 100000 &
    chords=$!
    pids+=($chords)

    # Tessiro with its window, setup 1 holding the eight instruments.
    export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" HOME="$work/home"
    rm -rf "$work/config" "$work/data" && mkdir -p "$work/data/Tessiro" "$HOME"
    "$build/bench/bench_peer_cpu_helper" setup "$work/data/Tessiro" "$uri" "$maker" >/dev/null
    # Tessiro sets the server's period to its own buffer size (256 unless chosen): choose ours.
    mkdir -p "$work/config/Tessiro"
    echo "{\"buffer\": $frames}" >"$work/config/Tessiro/preferences.json"
    mode=--headless
    [ "${TESSIRO_WINDOW:-0}" = 1 ] && mode=
    [ -z "$mode" ] && [ -z "$probe" ] && echo "press Start in Tessiro's window" >&2
    "$build/src/tessiro" $mode --setup 1 >"$work/tessiro.log" 2>&1 &
    tessiro=$!
    pids+=($tessiro)
    [ -z "$mode" ] && [ -n "$probe" ] && press Start Running
    for _ in $(seq 1 3000); do grep -q "^Slot 8: " "$work/tessiro.log" && break; sleep 0.1; done
    grep -q "^Slot 8: " "$work/tessiro.log" || { cat "$work/tessiro.log" >&2; exit 1; }
    period=$(jack_bufsize 2>/dev/null | grep -o '[0-9]*' | head -1)
    [ "$period" = "$frames" ] || { echo "the server runs at ${period:-?} frames, not $frames" >&2; exit 1; }
    measure "Tessiro ${mode:-with its window}, 8 x mda ePiano, $frames frames" "$tessiro"
    if [ -z "$mode" ] && [ -n "$probe" ]; then
        press Stop Stopped
        measure "Tessiro with its window, stopped, chords playing, $frames frames" "$tessiro"
        kill -USR1 "$chords" # paused: no MIDI reaches Tessiro, the JACK graph stays as it was
        measure "Tessiro with its window, stopped, no MIDI, $frames frames" "$tessiro"
        kill -USR1 "$chords"
    fi
    kill "$tessiro"
    wait "$tessiro" 2>/dev/null || true
    if [ "${PEER:-1}" = 0 ]; then
        stop_all
        continue
    fi

    # The peer: eight processes, each connected to the chord stream and the outputs.
    jalvs=()
    # Their console waits on a pipe that stays open and silent (no process of its own to end).
    rm -f "$work/console" && mkfifo "$work/console" && exec 7<>"$work/console"
    for k in 1 2 3 4 5 6 7 8; do
        jalv -n "peer-$k" -x "$uri" <&7 >"$work/jalv-$k.log" 2>&1 &
        pids+=($!)
    done
    for _ in $(seq 1 100); do
        [ "$(jack_lsp | grep -c '^peer-[1-8]:')" -ge 24 ] && break
        sleep 0.1
    done
    for k in 1 2 3 4 5 6 7 8; do
        jalvs+=("$(pgrep -x -n -f "jalv -n peer-$k -x $uri" || pgrep -n -f "jalv -n peer-$k ")")
        for port in $(jack_lsp -t "peer-$k:" | paste - - | awk '/midi/ {print $1}'); do
            jack_connect peer-chords:out "$port" || true
        done
        outs=$(jack_lsp -t "peer-$k:" | paste - - | awk '/audio/ {print $1}' | grep -i "out" || true)
        i=1
        for port in $outs; do jack_connect "$port" "system:playback_$i" 2>/dev/null || true; i=$((i % 2 + 1)); done
    done
    measure "jalv x8, 8 x mda ePiano, $frames frames" "${jalvs[@]}"
    stop_all
done

# What the toolkit alone takes for a window like Tessiro's while playing: eight small meters
# repainting 15 times a second, nothing else (bench/toolkit_floor.cpp), on the same display.
if [ "${TESSIRO_WINDOW:-0}" = 1 ]; then
    "$build/bench/bench_toolkit_floor" >/dev/null 2>&1 &
    floor=$!
    pids+=($floor)
    measure "The toolkit alone: eight meters repainting 15 times a second" "$floor"
    kill "$floor"
    wait "$floor" 2>/dev/null || true
fi

if [ "${CALLGRIND:-1}" != 0 ]; then
    for frames in $frames_list; do
        valgrind --tool=callgrind --callgrind-out-file="$work/cg.$frames" \
            --toggle-collect='tessiro::AudioEngine::render*' \
            "$build/bench/bench_engine_cycle" --benchmark_filter="taps:0/frames:$frames\$" \
            --benchmark_min_time=0.05 >/dev/null 2>&1
        python3 "$root/bench/callgrind_per_call.py" "$work/cg.$frames" 'tessiro::AudioEngine::render(' |
            sed "s/^/== callgrind, engine render, 8 slots, $frames frames: /" | tee -a "$work/results"
    done
fi
if [ "${CALLGRIND:-1}" != 0 ]; then
    for frames in $frames_list; do
        FRAMES=$frames "$root/bench/process-callgrind.sh" "$build" | tee -a "$work/results"
    done
fi
cp "$work/results" "${RESULTS:-/dev/null}" 2>/dev/null || true
