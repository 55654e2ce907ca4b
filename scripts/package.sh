#!/usr/bin/env bash
# Builds the Debian package of Tessiro from this checkout (Release, without the tests and the
# test instruments) and prints the path of the .deb: build/package/tessiro_VERSION_ARCH.deb.
# The version comes from the top CMakeLists.txt. A second run recompiles only what changed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-deps.sh

version=$(sed -n 's/^project(Tessiro VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
released=$(sed -n 's/^set(TESSIRO_RELEASE_DATE \([0-9-]*\))/\1/p' CMakeLists.txt)
if [ -z "$version" ] || [ -z "$released" ]; then
    echo "package.sh: no version or release date in CMakeLists.txt" >&2
    exit 1
fi

out="$root/build/package"
stage="$out/tessiro-$version"
mkdir -p "$out"
rm -rf "$stage" "$out"/tessiro_*.deb "$out"/tessiro_*.changes "$out"/tessiro_*.buildinfo
mkdir -p "$stage"

# The sources as they are in the checkout (tracked and new files, not the ignored build
# folders); tar keeps their times, so the build folder beside the stage stays up to date.
list="$out/files"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$root" ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done >"$list"
else
    find . -path ./build -prune -o -path './build-*' -prune -o -type f -printf '%P\0' >"$list"
fi
tar -C "$root" --null -T "$list" -cf - | tar -C "$stage" -xf -
rm -f "$list"

cp -r "$root/packaging/debian" "$stage/debian"
cat >"$stage/debian/changelog" <<CHANGES
tessiro ($version) unstable; urgency=medium

  * Release $version.

 -- The Tessiro developers <tessiro@orlo.example>  $(date -u -R -d "$released 12:00")
CHANGES

(cd "$stage" && dpkg-buildpackage -b -us -uc -j"$(nproc)" >"$out/build.log" 2>&1) || {
    tail -n 40 "$out/build.log" >&2
    echo "package.sh: the package build failed; the whole log is $out/build.log" >&2
    exit 1
}
rm -rf "$stage"

debs=("$out"/tessiro_"$version"_*.deb)
echo "${debs[0]}"
