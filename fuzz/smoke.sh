#!/usr/bin/env bash
# Short fuzz run for the test suite: the corpus in the tree plus a few thousand mutations,
# new finds kept in a scratch folder (never in the tree). Usage: smoke.sh HARNESS SCRATCH CORPUS
set -euo pipefail
harness=$1 scratch=$2 corpus=$3
rm -rf "$scratch"
mkdir -p "$scratch"
exec "$harness" -runs=4000 -max_total_time=60 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$scratch" "$corpus"
