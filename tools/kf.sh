#!/usr/bin/env bash
# Sets the machine up (Debian packages, only those missing), builds, and runs the program or
# the tests, or makes the Debian package.
# Usage: tools/kf.sh run [kelmfare options] | test | build | package | setup
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
JOBS=$(nproc 2>/dev/null || echo 2)

PACKAGES=(build-essential cmake ccache pkg-config qt6-base-dev libgl-dev libpugixml-dev nlohmann-json3-dev
          libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth clang
          desktop-file-utils appstream lintian dpkg-dev file)

setup() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
}

build() {  # build DIR [cmake options...]
  local dir=$1
  shift
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j"$JOBS"
}

package() {  # package DIR: the Debian package of the build in DIR, into DIR/package
  local dir=$1
  rm -f "$dir"/package/*.deb
  (cd "$dir" && cpack -G DEB >/dev/null)
  ls "$dir"/package/kelmfare_*.deb
}

project_version() {
  sed -n 's/^project(kelmfare VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt"
}

run_tests() {  # run_tests DIR
  (cd "$1" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$JOBS")
}

case "${1:-run}" in
  setup)
    setup
    ;;
  build)
    setup
    build "$ROOT/build"
    ;;
  package)
    setup
    build "$ROOT/build"
    package "$ROOT/build"
    ;;
  run)
    shift || true
    setup
    build "$ROOT/build" -DKF_BUILD_BENCH=OFF
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "No display found; starting under a virtual display (xvfb-run)."
      exec xvfb-run -a -s "-screen 0 1280x1024x24" "$ROOT/build/kelmfare" "$@"
    fi
    exec "$ROOT/build/kelmfare" "$@"
    ;;
  test)
    setup
    echo "== normal build"
    build "$ROOT/build"
    run_tests "$ROOT/build"
    echo "== Debian package"
    deb=$(package "$ROOT/build")
    bash "$ROOT/tools/package_test.sh" "$deb" "$(project_version)"
    echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
    build "$ROOT/build-asan" -DKF_SANITIZE=ON -DKF_BUILD_BENCH=OFF
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_tests "$ROOT/build-asan"
    if command -v clang++ >/dev/null; then
      echo "== fuzz targets (build check)"
      cmake -S "$ROOT" -B "$ROOT/build-fuzz" -DKF_BUILD_FUZZ=ON -DKF_BUILD_GUI=OFF -DKF_BUILD_BENCH=OFF \
        -DCMAKE_CXX_COMPILER=clang++ >/dev/null
      cmake --build "$ROOT/build-fuzz" -j"$JOBS" --target fuzz_answer_lines fuzz_xml_answer
    fi
    ;;
  *)
    echo "usage: tools/kf.sh run [kelmfare options] | test | build | package | setup" >&2
    exit 2
    ;;
esac
