# Sourced by the callgrind benches: Tessiro's folders in a fresh work folder with setup 1 holding
# eight mda ePiano slots, a private dummy JACK server and the chord stream playing into it, all
# ended on exit. Needs `build` and `frames`; sets `work`, `pids` (to end) and the environment.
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
export LV2_PATH=/usr/lib/lv2 LANGUAGE=en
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

# Waits until Tessiro has loaded its eight slots and played past the first notes.
await_playing() {
    for _ in $(seq 1 6000); do grep -q "^Slot 8: " "$work/tessiro.log" && break; sleep 0.1; done
    grep -q "^Slot 8: " "$work/tessiro.log" || { cat "$work/tessiro.log" >&2; exit 1; }
    sleep 5
}

# Counts what Tessiro (pid $1, under callgrind) does for $2 seconds, then ends it; KEEP names a
# folder for the dumps.
count_window() {
    callgrind_control -z "$1" >/dev/null
    sleep "$2"
    callgrind_control -d "$1" >/dev/null
    kill "$1"
    wait "$1" 2>/dev/null || true
    if [ -n "${KEEP:-}" ]; then mkdir -p "$KEEP" && cp "$work"/cg.1-* "$KEEP"/; fi
}
