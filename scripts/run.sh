#!/usr/bin/env bash
# Builds Tessiro (Release) and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
scripts/build.sh release
if [ ! -x build/release/src/tessiro ]; then
    echo "Tessiro's application window is not built yet: this checkout has the core and its tests only." >&2
    exit 1
fi
export LV2_PATH="$root/build/release/lv2:${LV2_PATH:-/usr/local/lib/lv2:/usr/lib/lv2}"
exec build/release/src/tessiro "$@"
