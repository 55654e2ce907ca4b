#!/usr/bin/env bash
# Builds Tessiro and runs every test: the core under Debug, ASan+UBSan and TSan, the
# integration tests against a private dummy JACK server and a private PipeWire, the UI tests
# offscreen, a short run of each reader's fuzz harness, and the Debian package.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-deps.sh
scripts/check-format.sh
scripts/check-floors.sh
scripts/build.sh debug
scripts/build.sh asan
scripts/build.sh tsan
scripts/build.sh fuzz

server="tessiro-test-$$"
trap 'scripts/pipewire-private.sh stop "$server"; scripts/jack-dummy.sh stop "$server"' EXIT
# Not inside eval: set -e would not see the server fail to come up (JACK has room for eight
# servers on a machine, and a busy one may have none left).
jack_env=$(scripts/jack-dummy.sh start "$server")
eval "$jack_env"

export LV2_PATH="$root/build/debug/lv2:/usr/lib/lv2"
export QT_QPA_PLATFORM=offscreen
# Keep the tests away from the user's own preferences and files.
scratch=$(mktemp -d)
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" HOME="$scratch/home"
mkdir -p "$HOME"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

jobs=$(nproc)
status=0
ctest --test-dir build/asan --output-on-failure -j "$jobs" || status=1
# TSan needs the address space laid out without randomisation on recent kernels.
setarch "$(uname -m)" -R ctest --test-dir build/tsan --output-on-failure -j "$jobs" || status=1
ctest --test-dir build/debug --output-on-failure -j "$jobs" -LE 'integration|package|pipewire' || status=1
# The readers' fuzz harnesses, briefly over their corpora (bench/fuzz.sh runs them long).
ctest --test-dir build/fuzz --output-on-failure -j "$jobs" || status=1
# The package builds with every core of its own.
ctest --test-dir build/debug --output-on-failure -L package || status=1
# One at a time: the integration tests share real servers and the machine's timing.
ctest --test-dir build/debug --output-on-failure -L integration || status=1
# The same host on PipeWire through its libjack, as users of most desktops run it. Where this
# machine cannot host PipeWire, each test skips and says why.
if pipewire=$(scripts/pipewire-private.sh start "$server"); then
    eval "$pipewire"
fi
launcher=()
command -v pw-jack >/dev/null && launcher=(pw-jack)
"${launcher[@]}" ctest --test-dir build/debug --output-on-failure -L pipewire || status=1
rm -rf "$scratch"
exit $status
