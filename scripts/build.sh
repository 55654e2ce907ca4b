#!/usr/bin/env bash
# Builds one configuration into build/NAME: debug, release, asan (ASan+UBSan, core only),
# tsan (TSan, core only) or fuzz (the libFuzzer harnesses of the readers, with clang).
# Extra arguments go to the build tool (for example a target).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=${1:-debug}
shift || true

case "$name" in
    debug)   args=(-DCMAKE_BUILD_TYPE=Debug) ;;
    release) args=(-DCMAKE_BUILD_TYPE=Release) ;;
    asan)    args=(-DCMAKE_BUILD_TYPE=Debug -DTESSIRO_CORE_ONLY=ON -DTESSIRO_SANITIZE=address) ;;
    tsan)    args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSIRO_CORE_ONLY=ON -DTESSIRO_SANITIZE=thread) ;;
    fuzz)    args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSIRO_CORE_ONLY=ON -DTESSIRO_SANITIZE=fuzz
                   -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
    *) echo "unknown configuration '$name' (debug, release, asan, tsan, fuzz)" >&2; exit 2 ;;
esac

dir="$root/build/$name"
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja "${args[@]}" >/dev/null
fi
cmake --build "$dir" -j "$(nproc)" "$@"
