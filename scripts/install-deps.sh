#!/usr/bin/env bash
# Installs the Debian packages Tessiro needs to build, run and test. Safe to run again:
# it only calls apt-get when something is missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config clang-format clang libclang-rt-14-dev
    libjack-jackd2-dev liblilv-dev libserd-dev lilv-utils lv2-dev libsuil-dev libplist-dev
    nlohmann-json3-dev libsndfile1-dev libreaderwriterqueue-dev liblo-dev
    qt6-base-dev libgl-dev libxcb1-dev libgtest-dev libgmock-dev libbenchmark-dev
    jackd2 mda-lv2 xvfb xauth fonts-dejavu-core
    dpkg-dev debhelper fakeroot lintian appstream desktop-file-utils
    # An instrument with its own X11 editor, for the plug-in window test under Xvfb.
    dpf-plugins-lv2
    # A sampler that takes its sample through an LV2 file parameter (Qt 6, small).
    samplv1-lv2
    # Instruments as Debian ships them: a drum kit with an output per drum (its soundfont is
    # about 45 MB), and two that can never load here, for their failure reasons.
    avldrums.lv2 so-synth-lv2 foo-yc20
    # A sound-font player (ACE Fluid Synth) that takes its .sf2 the same way; its package
    # does not name the FluidSynth library it links (which brings a 6 MB General MIDI font).
    # The tests make their own tiny sound font.
    ardour-lv2-plugins libfluidsynth3
    # Recording tests read the files with other programs than ours.
    sndfile-programs python3
    # The accessibility test: a session bus, the AT-SPI bus and registry, and its Python probe.
    dbus at-spi2-core python3-gi gir1.2-glib-2.0
    # The PipeWire tests: a private PipeWire with its session manager, clients under pw-jack.
    pipewire wireplumber pipewire-jack
    # HTTPS of the update check: Qt Network loads OpenSSL when it first needs it.
    ca-certificates libssl3
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
else
    command -v sudo >/dev/null || { echo "Missing packages and no sudo: ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
fi
# jackd2 asks about realtime priority; the answer does not matter for Tessiro's tests.
echo "jackd2 jackd/tweak_rt_limits boolean false" | "${sudo[@]}" debconf-set-selections 2>/dev/null || true
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
