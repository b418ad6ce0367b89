#!/usr/bin/env bash
# The Windows build: kelmfare.exe (64-bit) with Qt for Windows and its test programs in
# build-win/, the 32-bit bridge in build-bridge32/ (and the 64-bit one with the fake
# automation server in build-bridge64/), Qt's DLLs and plugins deployed beside kelmfare.exe.
#   bash tools/windows/build.sh [--no-qt-build]
# --no-qt-build: exit 3 when Qt for Windows is neither cached nor in ../shared (no hour-long
# Qt build). Installs the cross compilers and Wine when missing.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

need=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64-posix)
command -v i686-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-i686-posix)
command -v ninja >/dev/null || need+=(ninja-build)
[ -x /usr/lib/qt6/libexec/moc ] || need+=(qt6-base-dev-tools)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
command -v wixl >/dev/null || need+=(wixl)
command -v msiinfo >/dev/null || need+=(msitools)
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  as_root apt-get update -qq
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq "${need[@]}" >/dev/null
fi

qt_args=()
[ "${1:-}" = "--no-qt-build" ] && qt_args=(--no-build)
QT=$(bash "$ROOT/tools/windows/build-qt.sh" "${qt_args[@]}" | tail -n 1)
DEPS=$(bash "$ROOT/tools/windows/deps.sh" | tail -n 1)

mkdir -p "$ROOT/build-win"
cmake -G Ninja -S "$ROOT" -B "$ROOT/build-win" -DCMAKE_TOOLCHAIN_FILE="$ROOT/tools/windows/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DKF_WERROR=ON -DKF_BUILD_BENCH=OFF -DKF_WIN_QT="$QT" -DKF_WIN_DEPS="$DEPS" \
  -DQt6_DIR="$QT/lib/cmake/Qt6" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  >"$ROOT/build-win/configure.log" 2>&1 || { cat "$ROOT/build-win/configure.log"; exit 1; }
cmake --build "$ROOT/build-win" -j"$JOBS"

# The bridge: 32-bit (bundled, for 32-bit host objects) and 64-bit with the fake host.
for bits in 32 64; do
  arch=x86_64
  [ $bits = 32 ] && arch=i686
  cmake -S "$ROOT/bridge" -B "$ROOT/build-bridge$bits" -DCMAKE_TOOLCHAIN_FILE="$ROOT/bridge/cmake/mingw-w64-$arch.cmake" >/dev/null
  cmake --build "$ROOT/build-bridge$bits" -j"$JOBS" >/dev/null
done
cp "$ROOT/build-bridge32/kelmfare-bridge.exe" "$ROOT/build-win/kelmfare-bridge.exe"
bash "$ROOT/tools/windows/deploy.sh" "$ROOT/build-win" "$QT"
cp "$QT/bin/Qt6Test.dll" "$ROOT/build-win/tests/"  # the view tests' own
echo "$QT"
