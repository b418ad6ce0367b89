#!/usr/bin/env bash
# Sets the machine up (Debian packages, only those missing), builds, and runs the program or
# the tests, or makes the Debian package, or runs the fuzz targets.
# Usage: tools/kf.sh run [kelmfare options] | test | build | package | setup | fuzz [SECONDS]
#        | windows | windows-test [STAGE...]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
JOBS=$(nproc 2>/dev/null || echo 2)

PACKAGES=(build-essential cmake ccache pkg-config qt6-base-dev libgl-dev libpugixml-dev nlohmann-json3-dev
          libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth clang
          desktop-file-utils appstream lintian dpkg-dev file libcpp-httplib-dev libssl-dev openssl clang-format)
# The trainer's dashboard is tested in headless Chromium; installed without the recommended extras.
BROWSER_PACKAGES=(chromium chromium-driver python3-selenium)

setup() {
  local missing=() browser=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  for p in "${BROWSER_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || browser+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ] || [ ${#browser[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]} ${browser[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    [ ${#missing[@]} -eq 0 ] || DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
    [ ${#browser[@]} -eq 0 ] ||
      DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${browser[@]}"
  fi
}

# The builds are the presets of CMakePresets.json: dev (build/), asan (build-asan/) and fuzz
# (build-fuzz/); kf.sh only adds options and the number of jobs.
build() {  # build PRESET [cmake options...]
  local preset=$1
  shift
  cmake --preset "$preset" "$@" >/dev/null
  cmake --build --preset "$preset" -j"$JOBS"
}

run_tests() {  # run_tests PRESET: its test preset (offscreen Qt, the sanitizers' options)
  ctest --preset "$1" -j"$JOBS"
}

# Each stage of a run says its name when it begins and its time when it ends.
stage_start=""
stage() {  # stage TITLE
  stage_end
  echo "== $1"
  stage_start=$SECONDS
}
stage_end() {
  [ -z "$stage_start" ] || echo "   $((SECONDS - stage_start)) s"
  stage_start=""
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

build_fuzz() {  # the fuzz targets, with instrumented libraries, in build-fuzz
  build fuzz
}

bridge_test() {  # the Windows bridge cross-built and tested under Wine (bridge/testing/run_tests.sh)
  stage "Windows bridge under Wine"
  cmake --preset dev >/dev/null
  cmake --build --preset dev -j"$JOBS" --target kelmfare >/dev/null
  JOBS=$JOBS KELMFARE="$ROOT/build/kelmfare" bash "$ROOT/bridge/testing/run_tests.sh"
}

windows_build() {  # kelmfare.exe and the MSI (tools/windows/), with Qt for Windows from the cache or ../shared
  mkdir -p "$ROOT/build-win"
  bash "$ROOT/tools/windows/build.sh" "$@" >"$ROOT/build-win/build.log" 2>&1 || { tail -40 "$ROOT/build-win/build.log" >&2; return 1; }
  bash "$ROOT/tools/windows/msi.sh"
}

windows_test() {  # the Windows build and its tests under Wine, when Qt for Windows is at hand
  stage "Windows build under Wine"
  local start=$SECONDS rc=0  # the stage's time is said when it ends
  if ! bash "$ROOT/tools/windows/build-qt.sh" --no-build >/dev/null 2>&1; then
    echo "   skipped: no Qt for Windows in the cache or in ../shared/windows (tools/windows/build-qt.sh builds it)"
    return 0
  fi
  windows_build --no-qt-build >/dev/null || return 1
  echo "   built in $((SECONDS - start)) s"
  bash "$ROOT/tools/windows/test.sh" "$@" || rc=1
  return $rc
}

format_check() {  # every C++ file follows the repository's .clang-format style
  stage "clang-format check"
  local bad=0 f
  while IFS= read -r f; do
    if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
      echo "not formatted: $f (run clang-format -i $f)"
      bad=1
    fi
  done < <(find src tests bench tools fuzz bridge \( -name '*.cpp' -o -name '*.h' \) | sort)
  return $bad
}

case "${1:-run}" in
  setup)
    setup
    ;;
  build)
    setup
    build dev
    ;;
  package)
    setup
    build dev
    package "$ROOT/build"
    ;;
  run)
    shift || true
    setup
    build dev -DKF_BUILD_BENCH=OFF
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "No display found; starting under a virtual display (xvfb-run)."
      exec xvfb-run -a -s "-screen 0 1280x1024x24" "$ROOT/build/kelmfare" "$@"
    fi
    exec "$ROOT/build/kelmfare" "$@"
    ;;
  test)
    setup
    format_check
    stage "normal build (warnings as errors)"
    build dev -DKF_WERROR=ON
    run_tests dev
    bridge_test
    windows_test
    stage "Debian package"
    deb=$(package "$ROOT/build")
    bash "$ROOT/tools/package_test.sh" "$deb" "$(project_version)"
    stage "AddressSanitizer + UndefinedBehaviorSanitizer build"
    build asan
    run_tests asan
    if command -v clang++ >/dev/null; then
      stage "fuzz targets (build check)"
      build_fuzz
    fi
    stage_end
    echo "== all stages: ${SECONDS} s"
    ;;
  bridge-test)
    setup
    bridge_test
    stage_end
    ;;
  windows)
    setup
    windows_build
    ;;
  windows-test)
    shift || true
    setup
    windows_test "$@"
    stage_end
    ;;
  fuzz)
    # Runs every fuzz target in turn for SECONDS each (default 600) from its seed corpus;
    # new inputs go to build-fuzz/corpus/NAME, findings to build-fuzz/findings/NAME.
    seconds=${2:-600}
    setup
    build_fuzz
    failed=0
    while read -r t; do
      [ -n "$t" ] || continue
      work="$ROOT/build-fuzz/corpus/$t"
      findings="$ROOT/build-fuzz/findings/$t"
      mkdir -p "$work" "$findings"
      seeds="$ROOT/fuzz/corpus/$t"
      [ -d "$seeds" ] || seeds=""
      echo "== $t (${seconds}s)"
      if ! ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$ROOT/build-fuzz/fuzz/$t" -max_total_time="$seconds" -max_len=65536 -timeout=30 -rss_limit_mb=2048 \
        -artifact_prefix="$findings/" -print_final_stats=1 "$work" $seeds 2>"$ROOT/build-fuzz/$t.log"; then
        echo "   FAILED: see build-fuzz/$t.log and $findings"
        failed=1
      fi
      grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb)" "$ROOT/build-fuzz/$t.log" | sed 's/^/   /' || true
    done <"$ROOT/build-fuzz/fuzz_targets.txt"
    exit $failed
    ;;
  *)
    echo "usage: tools/kf.sh run [kelmfare options] | test | build | package | setup | fuzz [SECONDS] | windows | windows-test [STAGE...]" >&2
    exit 2
    ;;
esac
