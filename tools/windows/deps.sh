#!/usr/bin/env bash
# The third-party sources of the Windows build, from Debian's source packages with Debian's
# patches applied, unpacked into the cache folder ($KF_WIN_CACHE, default
# ~/.cache/kelmfare-windows)/deps: pugixml/ (built by CMake) and cpp-httplib/ (its single
# header; Debian's binary package holds declarations only). Fetched once; the build itself
# reads them offline.
# Prints the folder on its last line.
set -euo pipefail
CACHE=${KF_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kelmfare-windows}
DEPS=$CACHE/deps
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
mkdir -p "$DEPS"
have() { compgen -G "$DEPS/$1" >/dev/null; }
if ! have 'pugixml_*.dsc' || ! have 'cpp-httplib_*.dsc'; then
  if ! apt-cache showsrc pugixml 2>/dev/null | grep -q '^Version:'; then
    # A source entry for the archive the machine's binary packages come from.
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
        as_root tee /etc/apt/sources.list.d/kelmfare-debian-src.sources >/dev/null
    else
      sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | as_root tee /etc/apt/sources.list.d/kelmfare-debian-src.list >/dev/null
    fi
    as_root apt-get update -qq
  fi
  # The versions that match the machine's own -dev packages.
  pug=$(dpkg-query -W -f='${source:Version}' libpugixml-dev 2>/dev/null || true)
  http=$(dpkg-query -W -f='${source:Version}' libcpp-httplib-dev 2>/dev/null || true)
  (cd "$DEPS" && apt-get source -qq --download-only "pugixml${pug:+=$pug}" "cpp-httplib${http:+=$http}") >&2
fi
command -v dpkg-source >/dev/null || DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq dpkg-dev >/dev/null
for p in pugixml cpp-httplib; do
  if [ ! -d "$DEPS/$p" ]; then
    dsc=$(ls "$DEPS"/${p}_*.dsc | head -n 1)
    dpkg-source --no-check -x "$dsc" "$DEPS/$p.part" >/dev/null
    mv "$DEPS/$p.part" "$DEPS/$p"
  fi
done
echo "$DEPS"
