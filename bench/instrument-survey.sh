#!/usr/bin/env bash
# Tries every installed LV2 instrument in Tessiro, one at a time, on a private dummy JACK server:
# whether it loads (in process, or in a process of its own), whether a note sounds at Tessiro's
# outputs (middle C, else the kick and snare of a drum kit), and whether Tessiro survives it
# all, quitting included. A diagnostic, not a test: one line per instrument, then a summary.
#   scripts/build.sh debug                     Tessiro and the helper (or release)
#   bench/instrument-survey.sh [BUILD_DIR]     ONLY=text tries only the URIs that contain it
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/debug}
helper=$build/bench/bench_instrument_survey_helper
work=$(mktemp -d)
server="tessiro-survey-$$"
jack=
tessiro=

cleanup() {
    if [ -n "$tessiro" ]; then kill "$tessiro" 2>/dev/null || true; fi
    # The server too: one left behind takes one of the few places JACK has for servers.
    if [ -n "$jack" ]; then kill "$jack" 2>/dev/null || true; fi
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

export JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER=$server
export LV2_PATH=${LV2_PATH:-/usr/lib/lv2} LANGUAGE=en
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" HOME="$work/home"
jackd -n "$server" --no-realtime -d dummy -r 48000 -p 256 -C 2 -P 2 >"$work/jackd.log" 2>&1 &
jack=$!
for _ in $(seq 1 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
jack_lsp >/dev/null 2>&1 || { cat "$work/jackd.log" >&2; exit 1; }

"$helper" list >"$work/catalogue"
declare -A count=()
while IFS=$'\t' read -r id uri name reason <&3; do
    case "$uri" in *"${ONLY:-}"*) ;; *) continue ;; esac
    rm -rf "$work/config" "$work/data" "$work/home"
    mkdir -p "$work/data/Tessiro" "$HOME"
    "$helper" setup "$work/data/Tessiro" "$id"
    log=$work/tessiro.log
    "$build/src/tessiro" --headless --setup 1 >"$log" 2>&1 </dev/null &
    tessiro=$!

    # Its verdict on slot 1: the instrument's name (loaded) or the load error.
    verdict=
    for _ in $(seq 1 300); do
        if grep -qxF -e "Slot 1: $name" -e "Slot 1: $name (osobny proces)" "$log"; then
            verdict=loaded
        elif grep -q "^Slot 1: błąd ładowania " "$log"; then
            verdict=failed
        elif ! kill -0 "$tessiro" 2>/dev/null; then
            verdict=died
        fi
        [ -n "$verdict" ] && break
        sleep 0.1
    done
    where=
    grep -qxF "Slot 1: $name (osobny proces)" "$log" && where=" (in a process of its own)"

    result=
    detail=
    case "$verdict" in
    failed)
        result=FAILED
        detail=$(sed -n 's/^Slot 1: błąd ładowania //p' "$log" | head -1)
        ;;
    died) result=CRASH detail="while loading" ;;
    "") result=HANG detail="no answer in 30 s" ;;
    loaded)
        heard=$("$helper" play 60 36 38 2>&1 </dev/null | tail -1 || true)
        if ! kill -0 "$tessiro" 2>/dev/null; then
            result=CRASH detail="while playing"
        elif awk '{ exit !($2 > 0.001 || $3 > 0.001) }' <<<"$heard"; then
            result=OK detail="note ${heard%% *}: peaks ${heard#* }$where"
        elif [[ "$heard" =~ ^[0-9]+\  ]]; then
            result=SILENT detail="no sound from notes 60, 36 and 38$where"
        else
            result=SILENT detail="${heard:-the notes found no way in}$where"
        fi
        ;;
    esac
    if kill -0 "$tessiro" 2>/dev/null; then
        kill "$tessiro"
        status=0
        for _ in $(seq 1 100); do kill -0 "$tessiro" 2>/dev/null || break; sleep 0.1; done
        if kill -0 "$tessiro" 2>/dev/null; then
            kill -9 "$tessiro"
            [ "$result" = OK ] && result=HANG detail="$detail; it would not quit"
        fi
        wait "$tessiro" 2>/dev/null || status=$?
        if [ "$status" -gt 128 ] && [ "$status" -ne 143 ] && [ "$result" = OK ]; then
            result=CRASH detail="on quitting (signal $((status - 128)))"
        fi
    else
        wait "$tessiro" 2>/dev/null || true
    fi
    tessiro=
    [ -n "$reason" ] && detail="$detail [listed as unavailable: $reason]"
    count[$result]=$((${count[$result]:-0} + 1))
    printf '%-7s %s  <%s>\n        %s\n' "$result" "$name" "$uri" "$detail"
done 3<"$work/catalogue"

echo "== $(for r in "${!count[@]}"; do printf '%s %s  ' "$r" "${count[$r]}"; done)"
