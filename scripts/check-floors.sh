#!/usr/bin/env bash
# Fails when a source file includes from a higher floor than its own, so the floor plan in
# the README stays true: util < platform < audio, midi, setups, ext, transport, recording,
# load, updates, session < host < ui < app. Backends implement the platform and see only util,
# platform and backends; app wires everything together.
set -euo pipefail
src="${1:-$(cd "$(dirname "$0")/.." && pwd)/src}"

floor() {
    case "$1" in
    util) echo 0 ;;
    platform) echo 1 ;;
    audio | midi | setups | ext | transport | recording | load | updates | session) echo 2 ;;
    host) echo 3 ;;
    backends) echo 3 ;;
    ui) echo 4 ;;
    app) echo 5 ;;
    *) echo 99 ;;
    esac
}

status=0
while IFS= read -r file; do
    rel=${file#"$src"/}
    from=${rel%%/*}
    own=$(floor "$from")
    while IFS= read -r line; do
        target=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")
        to=${target%%/*}
        [[ "$target" == */* ]] || continue
        theirs=$(floor "$to")
        bad=0
        if ((theirs > own)); then
            bad=1
        elif [[ "$from" == backends && "$to" != backends && "$to" != util && "$to" != platform ]]; then
            bad=1 # a backend implements the seam and knows nothing else of Tessiro
        elif [[ "$from" != backends && "$from" != app && "$to" == backends ]]; then
            bad=1 # only the application picks the backends
        fi
        if ((bad)); then
            echo "$rel includes \"$target\" from a higher floor" >&2
            status=1
        fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include "' "$file" || true)
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \))
if ((status)); then
    echo "Include floors: util < platform < audio/midi/setups/... < host < ui < app" >&2
fi
exit $status
