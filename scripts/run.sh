#!/usr/bin/env bash
# Builds Tessiro (Release) and starts it on this desktop, on the JACK server that answers or else
# on PipeWire through pw-jack. Without either on a machine that has no sound card, a private
# dummy JACK server is started for the session and stopped again when Tessiro ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Tessiro needs a graphical desktop, but neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
    echo "Start it from a desktop session (or set DISPLAY to a running X server)." >&2
    exit 1
fi

scripts/install-deps.sh
# Only what running needs: the program and our own test instrument, not the tests.
scripts/build.sh release --target tessiro tessiro-test-synth
app=build/release/src/tessiro

# Our own test instrument first, then the usual LV2 folders (LV2_PATH replaces lilv's defaults).
export LV2_PATH="$root/build/release/lv2${LV2_PATH:+:$LV2_PATH}:$HOME/.lv2:/usr/local/lib/lv2:/usr/lib/lv2"

jack_answers() { JACK_NO_START_SERVER=1 timeout 10 jack_lsp >/dev/null 2>&1; }
# Debian keeps PipeWire's libjack off the library path; only pw-jack puts it there.
pipewire_answers() { command -v pw-jack >/dev/null && timeout 10 pw-jack jack_lsp >/dev/null 2>&1; }
pipewire_runs() { [ -S "${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/pipewire-0" ]; }
has_sound_card() { [ -r /proc/asound/cards ] && ! grep -q "no soundcards" /proc/asound/cards && [ -s /proc/asound/cards ]; }

launcher=()
server=""
if jack_answers; then
    # The distribution may have replaced libjack with PipeWire's.
    if ldd "$app" 2>/dev/null | grep -q 'libjack.*pipewire'; then
        echo "Using PipeWire (through its libjack)."
    else
        echo "Using the JACK server that is running."
    fi
elif pipewire_answers; then
    echo "Using PipeWire (through pw-jack)."
    launcher=(pw-jack)
elif pipewire_runs; then
    echo "PipeWire runs, but its JACK part is missing: install pipewire-jack to hear Tessiro" >&2
    echo "(sudo apt-get install pipewire-jack), then run this script again." >&2
    exit 1
elif has_sound_card; then
    echo "No audio server is running: start one (JACK2, or PipeWire with pipewire-jack) to hear Tessiro." >&2
else
    server=tessiro-user
    if JACK_DEFAULT_SERVER=$server jack_answers; then
        echo "Using the dummy JACK server '$server' that is already running."
    else
        echo "No audio server and no sound card: starting a dummy JACK server '$server' (silent)."
        eval "$(scripts/jack-dummy.sh start "$server")"
        trap 'scripts/jack-dummy.sh stop "$server"' EXIT
    fi
    export JACK_DEFAULT_SERVER=$server
fi

# Not exec: the dummy server, if started here, is stopped when Tessiro ends.
status=0
"${launcher[@]}" "$app" "$@" || status=$?
exit $status
