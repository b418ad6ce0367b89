#!/usr/bin/env bash
# Kelm Fare's Windows installer, build-win/kelmfare-VERSION-x64.msi, made with wixl from the
# Windows build (tools/windows/build.sh): kelmfare.exe with Qt's DLLs and plugins and the
# compiler's runtime, the 32-bit kelmfare-bridge.exe, the user guide, the scenarios and a
# sample kelmfare.ini. Prints the installer's path.
#   bash tools/windows/msi.sh
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$ROOT/build-win
VERSION=$(sed -n 's/^project(kelmfare VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
STAGE=$BUILD/msi/files
WORK=$BUILD/msi
MSI=$BUILD/kelmfare-$VERSION-x64.msi

[ -f "$BUILD/kelmfare.exe" ] || { echo "no $BUILD/kelmfare.exe: run tools/windows/build.sh first" >&2; exit 1; }
rm -rf "$WORK"
mkdir -p "$STAGE"
# What the installed folder holds: the program and what it loads, the bridge, the files it ships.
cp "$BUILD/kelmfare.exe" "$BUILD/kelmfare-bridge.exe" "$BUILD"/*.dll "$STAGE/"
cp -r "$BUILD/platforms" "$BUILD/styles" "$BUILD/guide" "$BUILD/scenarios" "$STAGE/"
cp "$ROOT/packaging/windows/kelmfare.ini.sample" "$STAGE/kelmfare.ini.sample"
cp "$ROOT/packaging/copyright" "$STAGE/copyright.txt"
x86_64-w64-mingw32-strip --strip-unneeded "$STAGE"/kelmfare.exe "$STAGE"/*.dll "$STAGE"/platforms/*.dll \
  "$STAGE"/styles/*.dll 2>/dev/null || true

find "$STAGE" -type f | sort |
  wixl-heat -p "$STAGE/" --var var.SourceDir --component-group ProgramFiles --directory-ref INSTALLDIR --win64 \
    >"$WORK/files.wxs"
# wixl takes source files by paths relative to its folder.
cp "$ROOT/packaging/windows/kelmfare.ico" "$WORK/kelmfare.ico"
sed -e "s|@VERSION@|$VERSION|g" -e "s|@PACKAGING@/||g" \
  "$ROOT/packaging/windows/kelmfare.wxs.in" >"$WORK/kelmfare.wxs"
(cd "$WORK" && wixl -a x64 -D SourceDir=files -D Win64=yes -o "$MSI" kelmfare.wxs files.wxs)
echo "$MSI"
