#!/usr/bin/env bash
# Builds Tessiro (Release) and starts it on this desktop. Without a reachable JACK server on a
# machine that has no sound card, a private dummy JACK server is started for the session and
# stopped again when Tessiro ends.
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

jack_answers() { JACK_NO_START_SERVER=1 jack_lsp >/dev/null 2>&1; }
has_sound_card() { [ -r /proc/asound/cards ] && ! grep -q "no soundcards" /proc/asound/cards && [ -s /proc/asound/cards ]; }

server=""
if ! jack_answers; then
    if has_sound_card; then
        echo "No JACK server is running: start one (JACK2, or PipeWire's JACK) to hear Tessiro." >&2
    else
        server=tessiro-user
        if JACK_DEFAULT_SERVER=$server jack_answers; then
            echo "Using the dummy JACK server '$server' that is already running."
        else
            echo "No JACK server and no sound card: starting a dummy JACK server '$server' (silent)."
            eval "$(scripts/jack-dummy.sh start "$server")"
            trap 'scripts/jack-dummy.sh stop "$server"' EXIT
        fi
        export JACK_DEFAULT_SERVER=$server
    fi
fi

# Not exec: the dummy server, if started here, is stopped when Tessiro ends.
status=0
"$app" "$@" || status=$?
exit $status
