#!/usr/bin/env bash
# Starts or stops a private dummy JACK server for the tests.
#   eval "$(scripts/jack-dummy.sh start NAME)"   prints the exports the tests need
#   scripts/jack-dummy.sh stop NAME
set -euo pipefail
cmd=${1:?start or stop}
name=${2:-tessiro-test}
pidfile="${TMPDIR:-/tmp}/jack-dummy-$name.pid"

case "$cmd" in
start)
    export JACK_NO_AUDIO_RESERVATION=1
    log="${TMPDIR:-/tmp}/jack-dummy-$name.log"
    # A JACK server killed outright stays in JACK's table of servers (room for eight) and leaves
    # its metadata behind for later ports: with no JACK server of this user running, both go.
    if ! pgrep -u "$(id -u)" -x 'jackd|jackdbus' >/dev/null; then
        rm -rf /dev/shm/jack-shm-registry "/dev/shm/jack_db-$(id -u)" /dev/shm/jack_sem."$(id -u)"_*
    fi
    jackd -n "$name" --no-realtime -d dummy -r 48000 -p 256 -C 2 -P 2 >"$log" 2>&1 &
    echo $! >"$pidfile"
    for _ in $(seq 1 100); do
        if JACK_DEFAULT_SERVER="$name" jack_lsp >/dev/null 2>&1; then
            echo "export JACK_DEFAULT_SERVER=$name JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1"
            exit 0
        fi
        sleep 0.1
    done
    echo "the dummy JACK server did not come up; its log:" >&2
    cat "$log" >&2
    exit 1
    ;;
stop)
    if [ -f "$pidfile" ]; then
        kill "$(cat "$pidfile")" 2>/dev/null || true
        for _ in $(seq 1 50); do kill -0 "$(cat "$pidfile")" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$(cat "$pidfile")" 2>/dev/null || true
        rm -f "$pidfile"
    fi
    ;;
esac
