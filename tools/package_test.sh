#!/usr/bin/env bash
# Checks a built kelmfare Debian package without installing it: its fields and contents, the
# desktop entry and AppStream metadata, then the program unpacked into a temporary root (its
# version, and a script on the installed default scenario), and lintian when it is there.
# Usage: tools/package_test.sh PACKAGE.deb VERSION
set -euo pipefail
deb=$(realpath "$1")
version=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
fail() { echo "package test: $*" >&2; exit 1; }

work=$(mktemp -d /tmp/kelmfare-package-XXXXXX)
trap 'rm -rf "$work"' EXIT

echo "-- fields"
[ "$(dpkg-deb -f "$deb" Package)" = kelmfare ] || fail "package name is not kelmfare"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Computed from the program's shared libraries: Qt Widgets and the C++ runtime at least.
for lib in libqt6widgets6 libstdc++6 libc6; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib"
done

echo "-- contents"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
expected=(
  /usr/bin/kelmfare
  /usr/share/kelmfare/scenarios/default.json
  /usr/share/kelmfare/guide/index.html
  /usr/share/applications/kelmfare.desktop
  /usr/share/icons/hicolor/scalable/apps/kelmfare.svg
  /usr/share/metainfo/io.github.kelmfare.KelmFare.metainfo.xml
  /usr/share/man/man1/kelmfare.1.gz
  /usr/bin/kelmfare-hostd
  /usr/share/man/man1/kelmfare-hostd.1.gz
  /usr/share/doc/kelmfare/copyright
)
for size in 16 24 32 48 64 128 256; do expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/kelmfare.png"); done
for f in "$source_dir"/scenarios/*.json; do expected+=("/usr/share/kelmfare/scenarios/$(basename "$f")"); done
for f in "$source_dir"/trainer/*; do expected+=("/usr/share/kelmfare/trainer/$(basename "$f")"); done
for f in "${expected[@]}"; do grep -qxF "$f" "$work/contents" || fail "missing $f"; done
echo "${#expected[@]} files present"

root="$work/root"
dpkg-deb -x "$deb" "$root"
for size in 16 24 32 48 64 128 256; do
  file -b "$root/usr/share/icons/hicolor/${size}x${size}/apps/kelmfare.png" | grep -q "PNG image data, $size x $size" ||
    fail "icon ${size}x${size} is not a PNG of that size"
done

echo "-- desktop entry and metadata"
desktop-file-validate "$root/usr/share/applications/kelmfare.desktop"
grep -qx 'Exec=kelmfare --from-desktop' "$root/usr/share/applications/kelmfare.desktop" ||
  fail "the desktop entry does not pass --from-desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.kelmfare.KelmFare.metainfo.xml"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/io.github.kelmfare.KelmFare.metainfo.xml" ||
  fail "the metadata lacks the release $version"
# The screenshots the metadata names are the guide's own images.
for url in $(grep -o '<image[^>]*>[^<]*</image>' "$root/usr/share/metainfo/io.github.kelmfare.KelmFare.metainfo.xml" |
  sed 's/<[^>]*>//g'); do
  [ -f "$root/usr/share/kelmfare/guide/images/$(basename "$url")" ] || fail "screenshot $(basename "$url") is not in the guide"
done
zcat "$root/usr/share/man/man1/kelmfare.1.gz" | grep -q "kelmfare $version" || fail "the man page lacks the version"
guide="$root/usr/share/kelmfare/guide"
for section in main-menu quote modify exchange; do
  grep -q "id=\"$section\"" "$guide/index.html" || fail "the guide lacks the section $section"
done
for image in $(grep -o 'src="[^"]*"' "$guide/index.html" | sed 's/^src="//; s/"$//'); do
  [ -f "$guide/$image" ] || fail "the guide's image $image is not installed"
done

echo "-- the unpacked program"
# A home of its own, started away from the source tree and the build folder.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"
cd "$work"
got=$("$root/usr/bin/kelmfare" --version)
[ "$got" = "kelmfare $version" ] || fail "--version says '$got'"
# The installed default scenario gets a record locator of its own: the script must show it,
# which neither the source tree's scenario nor the program's built-in copy holds.
scenario="$root/usr/share/kelmfare/scenarios/default.json"
grep -q '"recordLocator": "KQ7X2M"' "$scenario" || fail "the default scenario's record locator is not KQ7X2M"
sed -i 's/"recordLocator": "KQ7X2M"/"recordLocator": "PKG7ST"/' "$scenario"
printf 'host training\nopen exchange\ndump Label1\nclose\n' >"$work/installed.kfs"
"$root/usr/bin/kelmfare" --script "$work/installed.kfs" >"$work/installed.out"
grep -qx '# PKG7ST' "$work/installed.out" || {
  cat "$work/installed.out"
  fail "the script did not run on the installed default scenario"
}
echo "the script ran on $scenario"

if command -v lintian >/dev/null; then
  echo "-- lintian"
  lintian --fail-on error --tag-display-limit 0 "$deb"
fi
echo "package test passed: $(basename "$deb")"
