#!/usr/bin/env bash
# Long fuzz runs of the readers of outside input: builds the fuzz configuration and runs
# each harness (or the one named) for SECONDS, finds kept in build/fuzz/found-long/NAME.
# Usage: bench/fuzz.sh [SECONDS] [setups|preferences|plist|statetext|midi]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
names=${2:-"setups preferences plist statetext midi"}
"$root/scripts/build.sh" fuzz
for name in $names; do
    found="$root/build/fuzz/found-long/$name"
    mkdir -p "$found"
    echo "== $name: ${seconds}s"
    "$root/build/fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 "$found" "$root/fuzz/corpus/$name"
done
