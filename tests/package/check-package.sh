#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) and checks what a user's machine gets from it:
# the installed program answers --version and --help, the manual page and the AppStream
# release name that same version, the desktop entry and the metainfo validate, lintian finds
# no error, and nothing of the tests or the build tree is inside.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

deb=$("$root/scripts/package.sh") || { echo "FAIL: scripts/package.sh did not build the package" >&2; exit 1; }
version=$(dpkg-deb -f "$deb" Version)
echo "package: $deb (version $version)"

debs=("$(dirname "$deb")"/*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one .deb, found: ${debs[*]}"

contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for path in ./usr/bin/tessiro ./usr/share/applications/tessiro.desktop \
    ./usr/share/metainfo/org.orlo.tessiro.metainfo.xml ./usr/share/man/man1/tessiro.1.gz \
    ./usr/share/icons/hicolor/scalable/apps/tessiro.svg \
    ./usr/share/icons/hicolor/48x48/apps/tessiro.png \
    ./usr/share/icons/hicolor/256x256/apps/tessiro.png; do
    grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
if grep -iE 'test|/build/|/obj/|/work/|\.lv2' <<<"$contents"; then
    fail "the package holds test files or build paths (above)"
fi
depends=$(dpkg-deb -f "$deb" Depends)
grep -qF "jackd2 | pipewire-jack" <<<"$depends" || fail "Depends lacks the audio server: $depends"
grep -qF "libqt6gui6" <<<"$depends" || fail "Depends lacks Qt's GUI library: $depends"
grep -qF "mda-lv2" <<<"$(dpkg-deb -f "$deb" Suggests)" || fail "mda-lv2 is not suggested"

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg -x "$deb" "$tree"
app="$tree/usr/bin/tessiro"

# No display is needed to ask the program about itself.
answer=$(env -u DISPLAY -u WAYLAND_DISPLAY "$app" --version) || fail "tessiro --version failed"
[ "$answer" = "tessiro $version" ] || fail "tessiro --version says '$answer', the package is $version"
help=$(env -u DISPLAY -u WAYLAND_DISPLAY "$app" --help) || fail "tessiro --help failed"
grep -q "^Usage: tessiro" <<<"$help" || fail "tessiro --help prints no usage line"
env -u DISPLAY -u WAYLAND_DISPLAY "$app" --no-such-option >/dev/null 2>"$tree/err"
status=$?
[ $status -eq 2 ] || fail "an unknown option exits with $status, not 2"
grep -q "unknown option --no-such-option" "$tree/err" || fail "an unknown option is not named"

man=$(zcat "$tree/usr/share/man/man1/tessiro.1.gz")
grep -qE "^\.TH TESSIRO 1 \"[0-9-]+\" \"Tessiro $version\"" <<<"$man" ||
    fail "the manual page does not name version $version"
# Every option and environment variable that --help names is in the manual page.
plain=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' <<<"$man")
for word in $(grep -oE -- '(^|[ ,(])--?[a-zA-Z][a-zA-Z-]*|[A-Z][A-Z0-9_]{3,}' <<<"$help" | tr -d ' ,(' | sort -u); do
    grep -qF -- "$word" <<<"$plain" || fail "the manual page does not mention $word from --help"
done

metainfo="$tree/usr/share/metainfo/org.orlo.tessiro.metainfo.xml"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
grep -q "<binary>tessiro</binary>" "$metainfo" || fail "the metainfo does not provide the binary"
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the metainfo"
else
    echo "appstreamcli not installed: metainfo not validated"
fi
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$tree/usr/share/applications/tessiro.desktop" ||
        fail "desktop-file-validate rejects the desktop entry"
fi
grep -q "^Comment\[pl\]=" "$tree/usr/share/applications/tessiro.desktop" ||
    fail "the desktop entry has no Polish comment"
if command -v lintian >/dev/null; then
    lintian --fail-on error "$deb" 2>&1 | grep -v "root privileges is not recommended"
    [ "${PIPESTATUS[0]}" -eq 0 ] || fail "lintian reports errors"
else
    echo "lintian not installed: package not checked"
fi

if [ $failures -ne 0 ]; then
    echo "$failures package checks failed" >&2
    exit 1
fi
echo "package checks passed"
