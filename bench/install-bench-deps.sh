#!/usr/bin/env bash
# The Debian packages bench/peer-cpu.sh needs beyond scripts/install-deps.sh: the peer it runs
# beside Tessiro and the instruction counter. The tests never need them.
set -euo pipefail
packages=(jalv valgrind)
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
