#!/usr/bin/env bash
# Starts or stops a private PipeWire for the tests: its own runtime folder and session bus,
# pipewire and wireplumber, and a null sink "Test Sink" from a configuration fragment, so that
# it is there again after a restart. The user's own PipeWire and sound cards stay untouched.
#   eval "$(scripts/pipewire-private.sh start NAME)"   prints the exports its clients need
#   scripts/pipewire-private.sh stop NAME              ends everything and removes its folder
#   scripts/pipewire-private.sh down NAME              ends pipewire and wireplumber, as a crash
#   scripts/pipewire-private.sh up NAME                starts them again
# Clients reach it under pw-jack with the printed PIPEWIRE_RUNTIME_DIR. When this machine cannot
# host PipeWire, start fails with the reason on stderr and exit status 2.
set -euo pipefail
cmd=${1:?start, stop, down or up}
name=${2:-tessiro-test}
base="${TMPDIR:-/tmp}/tessiro-pipewire-$name"
runtime="$base/runtime"
sink="Test Sink"

cannot_host() {
    echo "this machine cannot host a private PipeWire: $*" >&2
    exit 2
}

daemon_env() {
    export XDG_RUNTIME_DIR="$runtime" PIPEWIRE_RUNTIME_DIR="$runtime"
    export XDG_CONFIG_HOME="$base/config" XDG_STATE_HOME="$base/state" XDG_DATA_HOME="$base/data"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus"
    unset PIPEWIRE_REMOTE PIPEWIRE_CONFIG_DIR
}

write_config() {
    mkdir -p "$runtime" "$base/state" "$base/data" "$base/config/pipewire/pipewire.conf.d"
    chmod 700 "$runtime"
    cat >"$base/config/pipewire/pipewire.conf.d/tessiro-test-sink.conf" <<EOF
context.objects = [
    {   factory = adapter
        args = {
            factory.name     = support.null-audio-sink
            node.name        = "tessiro-test-sink"
            node.description = "$sink"
            media.class      = Audio/Sink
            audio.position   = [ FL FR ]
            audio.rate       = 48000
            priority.driver  = 2000
            priority.session = 2000
        }
    }
]
EOF
    # A session bus of its own has no device reservation: never open the machine's devices.
    local lua="$base/config/wireplumber"
    mkdir -p "$lua/main.lua.d" "$lua/bluetooth.lua.d"
    printf '%s\n' 'alsa_monitor.enabled = false' 'v4l2_monitor.enabled = false' \
        'libcamera_monitor.enabled = false' >"$lua/main.lua.d/51-tessiro-test-no-devices.lua"
    echo 'bluez_monitor.enabled = false' >"$lua/bluetooth.lua.d/51-tessiro-test-no-devices.lua"
}

# A daemon that ended stays a zombie until whoever adopted it reaps it: that counts as ended.
running() {
    local state
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) && [ -n "$state" ] && [ "$state" != Z ]
}
alive() { [ -f "$base/$1.pid" ] && running "$(cat "$base/$1.pid")"; }

end() {
    local pidfile="$base/$1.pid"
    [ -f "$pidfile" ] || return 0
    local pid
    pid=$(cat "$pidfile")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do running "$pid" || break; sleep 0.05; done
    if running "$pid"; then kill -9 "$pid" 2>/dev/null || true; fi
    rm -f "$pidfile"
}

sink_listed() {
    PIPEWIRE_RUNTIME_DIR="$runtime" timeout 5 pw-jack jack_lsp 2>/dev/null |
        grep -qx "$sink:playback_FL"
}

session_ready() {
    PIPEWIRE_RUNTIME_DIR="$runtime" timeout 5 pw-metadata -n default 0 default.audio.sink \
        2>/dev/null | grep -q tessiro-test-sink
}

# Starts pipewire and wireplumber unless they run, and waits for the sink.
up() {
    daemon_env
    if ! alive pipewire; then
        rm -f "$runtime/pipewire-0" "$runtime/pipewire-0.lock"
        pipewire </dev/null >"$base/pipewire.log" 2>&1 &
        echo $! >"$base/pipewire.pid"
        for _ in $(seq 1 100); do
            [ -S "$runtime/pipewire-0" ] && break
            alive pipewire || break
            sleep 0.1
        done
        if [ ! -S "$runtime/pipewire-0" ]; then
            local log
            log=$(tail -n 20 "$base/pipewire.log")
            end pipewire
            cannot_host "pipewire did not come up; its log: $log"
        fi
    fi
    if ! alive wireplumber; then
        wireplumber </dev/null >"$base/wireplumber.log" 2>&1 &
        echo $! >"$base/wireplumber.pid"
    fi
    # Ready as on a desktop, where the session manager runs before any client: wireplumber's
    # policy has chosen the sink as the default.
    for _ in $(seq 1 100); do
        sink_listed && session_ready && return 0
        sleep 0.1
    done
    cannot_host "the null sink does not show under pw-jack, or wireplumber does not choose it;" \
        "pipewire's log:" \
        "$(tail -n 20 "$base/pipewire.log")" "wireplumber's log: $(tail -n 20 "$base/wireplumber.log")"
}

down() {
    end wireplumber
    end pipewire
}

case "$cmd" in
start)
    for tool in pipewire wireplumber pw-jack jack_lsp dbus-daemon; do
        command -v "$tool" >/dev/null || cannot_host "$tool is missing (scripts/install-deps.sh installs it)"
    done
    [ -d /dev/shm ] && [ -w /dev/shm ] || cannot_host "/dev/shm is missing or not writable"
    "$0" stop "$name"
    write_config
    daemon_env
    if ! dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --fork --nopidfile \
        --print-pid </dev/null >"$base/dbus.pid" 2>"$base/dbus.log"; then
        cannot_host "no session bus: $(cat "$base/dbus.log")"
    fi
    status=0
    (up) || status=$?
    if [ $status -ne 0 ]; then
        "$0" stop "$name"
        exit $status
    fi
    echo "export PIPEWIRE_RUNTIME_DIR=$runtime TESSIRO_TEST_PIPEWIRE=$name"
    ;;
stop)
    down
    end dbus
    rm -rf "$base"
    ;;
down) down ;;
up) up ;;
*)
    echo "unknown command '$cmd' (start, stop, down, up)" >&2
    exit 2
    ;;
esac
