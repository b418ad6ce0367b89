#!/usr/bin/env bash
# Qt for Windows: Debian's qt6-base 6.4.2 source with Debian's security patches, cross-built
# for x86_64-w64-mingw32 (POSIX threads), shared, release, with only what Kelm Fare uses:
# Core, Gui, Widgets, Test; the windows and offscreen platform plugins; the Windows styles.
# Host tools (moc, rcc, uic) come from Debian's qt6-base-dev-tools (QT_HOST_PATH=/usr).
#
#   bash tools/windows/build-qt.sh [--no-build]
#
# The result is kept in the cache folder ($KF_WIN_CACHE, default ~/.cache/kelmfare-windows)
# as qt6-mingw64/ and reused. When ../shared/windows/qt6-mingw64-6.4.2.tar.xz (built by this
# recipe) is there, it is unpacked instead of building. Building takes 30 minutes to an hour
# and a half on two cores; --no-build exits 3 instead of building (for CI).
# Prints the Qt folder on its last line.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
CACHE=${KF_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kelmfare-windows}
QT_VERSION=6.4.2
DEB_VERSION=6.4.2+dfsg-10
PREFIX=$CACHE/qt6-mingw64
STAMP=$PREFIX/.kelmfare-qt
SHARED_TAR=${KF_WIN_QT_TAR:-$ROOT/../shared/windows/qt6-mingw64-$QT_VERSION.tar.xz}
TRIPLE=x86_64-w64-mingw32
WORK=$CACHE/qt-build
SRC=$WORK/qtbase-everywhere-src-$QT_VERSION
BUILD=$WORK/build
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
NICE="nice -n 19"

say() { echo "build-qt: $*" >&2; }
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# The cached Qt, when it is there whole.
if [ -f "$STAMP" ] && [ -f "$PREFIX/lib/cmake/Qt6/Qt6Config.cmake" ] && [ -f "$PREFIX/plugins/platforms/qwindows.dll" ]; then
  echo "$PREFIX"
  exit 0
fi
mkdir -p "$CACHE"

# The prebuilt archive of the same recipe.
if [ -f "$SHARED_TAR" ]; then
  say "unpacking $SHARED_TAR into $CACHE"
  rm -rf "$PREFIX" "$CACHE/qt6-mingw64.part"
  mkdir -p "$CACHE/qt6-mingw64.part"
  tar -xJf "$SHARED_TAR" -C "$CACHE/qt6-mingw64.part"
  mv "$CACHE/qt6-mingw64.part/qt6-mingw64" "$PREFIX"
  rm -rf "$CACHE/qt6-mingw64.part"
  echo "unpacked from $(basename "$SHARED_TAR") $(sha256sum "$SHARED_TAR" | cut -c1-16)" >"$STAMP"
  echo "$PREFIX"
  exit 0
fi

if [ "${1:-}" = "--no-build" ]; then
  say "no Qt for Windows in $PREFIX and no $SHARED_TAR"
  exit 3
fi

# --- tools, from Debian ---
need=()
command -v $TRIPLE-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64-posix mingw-w64)
command -v ninja >/dev/null || need+=(ninja-build)
command -v cmake >/dev/null || need+=(cmake)
[ -x /usr/lib/qt6/libexec/moc ] || need+=(qt6-base-dev qt6-base-dev-tools)
command -v perl >/dev/null || need+=(perl)
if [ ${#need[@]} -gt 0 ]; then
  as_root apt-get update -qq
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq "${need[@]}"
fi

# --- the source: Debian's qt6-base source package ---
QTSRC=$WORK/source
if ! ls "$QTSRC"/qt6-base_$QT_VERSION+dfsg.orig.tar.xz >/dev/null 2>&1; then
  if ! apt-cache showsrc qt6-base 2>/dev/null | grep -q "^Version: $DEB_VERSION"; then
    # A source entry for the archive the machine's binary packages come from.
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
        as_root tee /etc/apt/sources.list.d/kelmfare-debian-src.sources >/dev/null
    else
      sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | as_root tee /etc/apt/sources.list.d/kelmfare-debian-src.list >/dev/null
    fi
    as_root apt-get update -qq
  fi
  mkdir -p "$QTSRC"
  (cd "$QTSRC" && apt-get source --download-only "qt6-base=$DEB_VERSION")
fi

# --- the toolchain file (the project's own, Qt not yet there) ---
TOOLCHAIN=$ROOT/tools/windows/mingw-w64-x86_64.cmake

# --- unpacked source with Debian's security patches ---
if [ ! -d "$SRC" ]; then
  mkdir -p "$WORK"
  tar -xJf "$QTSRC"/qt6-base_$QT_VERSION+dfsg.orig.tar.xz -C "$WORK"
  rm -rf "$WORK/deb"
  mkdir -p "$WORK/deb"
  tar -xJf "$QTSRC"/qt6-base_$DEB_VERSION.debian.tar.xz -C "$WORK/deb"
  # Debian's patches for this version that mend security faults (their names start with cve).
  while read -r p; do
    case "$p" in cve-*) say "patch $p"; patch -d "$SRC" -p1 -s <"$WORK/deb/debian/patches/$p" ;; esac
  done < <(sed 's/#.*//' "$WORK/deb/debian/patches/series" | awk 'NF {print $1}')
  # Qt 6.4.2 compiles its DirectWrite font database into Gui only with direct2d, but the
  # windows plugin uses it with directwrite3 alone: without direct2d qwindows.dll fails to
  # link. Make the plugin ask for both (it then uses the GDI font database).
  sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
    "$SRC/src/plugins/platforms/windows/qwindowsintegration.cpp"
fi

# --- configure, build, install ---
# Debian's +dfsg source has no src/3rdparty/wintab, so tablet events are off. Debian has no
# mingw zlib/png/freetype/harfbuzz/pcre2: Qt's bundled copies. The offscreen plugin on
# Windows needs FreeType.
rm -rf "$BUILD" "$PREFIX"
mkdir -p "$BUILD"
say "configuring (log: $WORK/configure.log)"
$NICE cmake -G Ninja -S "$SRC" -B "$BUILD" \
  -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_CROSSCOMPILING_EMULATOR= \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_pkg_config=OFF -DFEATURE_ccache=OFF \
  -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_testlib=ON \
  -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF \
  -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF \
  -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF \
  -DFEATURE_direct2d=OFF -DFEATURE_tabletevent=OFF \
  -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_glib=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_png=ON -DFEATURE_system_png=OFF \
  -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF \
  -DFEATURE_harfbuzz=ON -DFEATURE_system_harfbuzz=OFF \
  -DFEATURE_pcre2=ON -DFEATURE_system_pcre2=OFF \
  -DFEATURE_doubleconversion=ON -DFEATURE_system_doubleconversion=OFF \
  -DFEATURE_jpeg=OFF -DFEATURE_system_textmarkdownreader=OFF >"$WORK/configure.log" 2>&1
say "building with $JOBS jobs (log: $WORK/build.log)"
start=$SECONDS
$NICE cmake --build "$BUILD" -j"$JOBS" >"$WORK/build.log" 2>&1
cmake --install "$BUILD" >"$WORK/install.log" 2>&1
say "built in $(((SECONDS - start) / 60)) min"

# The compiler's runtime DLLs, to put beside programs.
GCCDIR=$(dirname "$($TRIPLE-g++-posix -print-libgcc-file-name)")
mkdir -p "$PREFIX/mingw-runtime"
cp "$GCCDIR"/libstdc++-6.dll "$GCCDIR"/libgcc_s_seh-1.dll /usr/$TRIPLE/lib/libwinpthread-1.dll "$PREFIX/mingw-runtime/"
$TRIPLE-strip --strip-unneeded "$PREFIX"/mingw-runtime/*.dll  # Debian's libstdc++-6.dll carries symbols
echo "built from $DEB_VERSION" >"$STAMP"
tar -C "$CACHE" -cJf "$CACHE/qt6-mingw64-$QT_VERSION.tar.xz" qt6-mingw64
say "archive for ../shared/windows: $CACHE/qt6-mingw64-$QT_VERSION.tar.xz"
echo "$PREFIX"
