#!/usr/bin/env bash
# Fails when a tracked C/C++ file is not formatted as .clang-format says.
# Fix with: clang-format -i $(git ls-files '*.cpp' '*.h' '*.c')
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format --dry-run --Werror
