#!/usr/bin/env bash
# Kelm Fare's Windows build tested under Wine (the build from tools/windows/build.sh):
#   scripts  every end-to-end script of tests/scripts run by kelmfare.exe --script gives its
#            .expected transcript
#   units    the Qt-free unit test programs
#   views    the window view tests with the offscreen plugin, and the main menu, a task
#            window, F1 and a message box with the windows plugin under Xvfb (screenshots
#            kept in build-win/artifacts/)
#   com      --host com against the fake automation server: in-process (64-bit server) and
#            through the bridge kelmfare starts itself (32-bit server); transcripts equal the
#            tape host's; a wrong or missing class identifier gives one clear message
#   msi      the installer's tables and files; installed, run and removed with msiexec
#   bench    first paint of the main menu against a bare Qt window; an entry in-process
#            against one through the bridge (figures, not tests)
# Ends with "N passed, N failed".
#   bash tools/windows/test.sh [STAGE...]     (default: all stages)
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$ROOT/build-win
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
STAGES=("$@")
[ ${#STAGES[@]} -gt 0 ] || STAGES=(scripts units views com msi bench)
want() { local s; for s in "${STAGES[@]}"; do [ "$s" = "$1" ] && return 0; done; return 1; }

PASSED=0
FAILED=0
pass() { PASSED=$((PASSED + 1)); }
fail() {
  FAILED=$((FAILED + 1))
  echo "FAILED: $*"
}
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then pass; else fail "$what"; fi
}
stage() { echo "== [${SECONDS}s] $*"; }

[ -f "$BUILD/kelmfare.exe" ] || { echo "no $BUILD/kelmfare.exe: run tools/windows/build.sh first" >&2; exit 1; }
need=()
command -v wine >/dev/null || need+=(wine wine64)
command -v xvfb-run >/dev/null || need+=(xvfb xauth)
command -v import >/dev/null || need+=(imagemagick)
command -v xdotool >/dev/null || need+=(xdotool)
command -v msiextract >/dev/null || need+=(msitools)
command -v python3 >/dev/null || need+=(python3)
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
  as_root apt-get update -qq
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq "${need[@]}" >/dev/null
fi

# --- a throwaway Wine prefix ---
WORK=$(mktemp -d /tmp/kf-win-test.XXXXXX)
export WINEPREFIX=$WORK/prefix WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all WINEARCH=win64
# Qt takes its settings through Wine's WINE-prefixed copies of the variables.
export WINEQT_QPA_PLATFORM=offscreen WINEQT_FORCE_STDERR_LOGGING=1
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
stage "Wine prefix"
wine wineboot -i >/dev/null 2>&1
winpath() { winepath -w "$1" 2>/dev/null; }
# The test programs find Qt's DLLs and the compiler's runtime beside kelmfare.exe.
export WINEPATH WINEQT_PLUGIN_PATH
WINEPATH=$(winpath "$BUILD")
WINEQT_PLUGIN_PATH=$WINEPATH
KF="$BUILD/kelmfare.exe"
mkdir -p "$BUILD/artifacts"

# run_script EXE SCRIPT OUT: the transcript of a script run by the Windows program; a NAME.ini
# beside the script is its --settings file.
run_script() {
  local ini=${2%.kfs}.ini settings=()
  [ -f "$ini" ] && settings=(--settings "$(winpath "$ini")")
  wine "$1" --script "$(winpath "$2")" "${settings[@]}" >"$3" 2>"$3.err"
}
export -f run_script winpath
# run_jobs FILE: runs the command lines of FILE, JOBS at a time
run_jobs() {
  local line n=0
  while IFS= read -r line; do
    bash -c "$line" &
    n=$((n + 1))
    if [ $n -ge "$JOBS" ]; then
      wait -n
      n=$((n - 1))
    fi
  done <"$1"
  wait
}

# --- the end-to-end scripts ---
if want scripts; then
  stage "end-to-end scripts under Wine"
  mapfile -t scripts < <(find "$ROOT/tests/scripts" -name '*.kfs' | sort)
  export KF WORK
  printf '%s\n' "${scripts[@]}" | xargs -P "$JOBS" -I{} bash -c '
    s={}; rel=${s#'"$ROOT"'/tests/scripts/}; out=$WORK/scripts/${rel%.kfs}.txt
    mkdir -p "$(dirname "$out")"; run_script "$KF" "$s" "$out"; echo $? >"$out.rc"'
  for s in "${scripts[@]}"; do
    rel=${s#"$ROOT"/tests/scripts/}
    out=$WORK/scripts/${rel%.kfs}.txt
    if [ "$(cat "$out.rc")" = 0 ] && cmp -s "$out" "${s%.kfs}.expected"; then
      pass
    else
      fail "script $rel (exit $(cat "$out.rc")): the transcript differs from ${rel%.kfs}.expected"
      diff "${s%.kfs}.expected" "$out" | head -8
      head -3 "$out.err"
    fi
  done
fi

# gtest_program EXE [ARGS...]: runs a GoogleTest program, counts its cases
gtest_program() {
  local exe=$1 name
  shift
  name=$(basename "$exe" .exe)
  wine "$exe" --gtest_brief=1 "$@" >"$WORK/$name.log" 2>&1
  local rc=$? ok bad
  ok=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$WORK/$name.log" | tail -n 1)
  bad=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) test.*/\1/p' "$WORK/$name.log" | tail -n 1)
  PASSED=$((PASSED + ${ok:-0}))
  FAILED=$((FAILED + ${bad:-0}))
  if [ -z "$ok$bad" ]; then
    fail "$name ran no test (exit $rc)"
    tail -5 "$WORK/$name.log"
  elif [ -n "$bad" ]; then
    grep -E '^\[  FAILED  \] [A-Za-z]' "$WORK/$name.log" | sort -u | head -20
  fi
  echo "   $name: ${ok:-0} passed, ${bad:-0} failed"
}

if want units; then
  stage "Qt-free unit tests under Wine"
  for exe in "$BUILD"/tests/test_*.exe; do
    [ "$(basename "$exe")" = test_views.exe ] && continue
    gtest_program "$exe"
  done
fi

if want views; then
  stage "window view tests under Wine (offscreen)"
  gtest_program "$BUILD/tests/test_views.exe"
  stage "the windows plugin under Xvfb"
  rm -f "$BUILD"/artifacts/*.png
  timeout 600 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$ROOT/tools/windows/screens.sh" "$BUILD" "$BUILD/artifacts" \
    >"$WORK/screens.log" 2>&1
  for shot in main-menu exchange message-box; do
    check "a screenshot of $shot with the windows plugin ($(grep -E "FAILED $shot " "$WORK/screens.log"))" \
      test -s "$BUILD/artifacts/$shot.png"
  done
  grep -E '^screens: (ok|note)' "$WORK/screens.log" | sed 's/^screens: /   /'
fi

# --- --host com against the fake automation server ---
B64=$ROOT/build-bridge64
B32=$ROOT/build-bridge32
com_ini() {  # com_ini FILE [TERMINAL]
  printf '[objects]\r\nTerminal = %s\r\nXmlSession = KelmFareFake.XmlSession\r\nSettings = KelmFareFake.Settings\r\nSettingsFolderProperty = DataFolder\r\n' \
    "${2:-KelmFareFake.Terminal}" >"$1"
}
# com_scripts LABEL: each bridge tape's script through --host com equals the tape host's
# transcript (the tape host's transcripts are made once), the runs two at a time
com_scripts() {
  local label=$1 tape name script dir=$WORK/com-$1
  mkdir -p "$dir" "$WORK/com-tape"
  : >"$dir/jobs"
  for tape in "$ROOT"/bridge/testing/tapes/*.json; do
    name=$(basename "$tape" .json)
    script="$ROOT/tests/scripts/${name%%_*}/${name#*_}.kfs"
    [ -f "$script" ] || script="$ROOT/bridge/testing/scripts/$name.kfs"
    [ -f "$script" ] || continue
    if [ ! -f "$WORK/com-tape/$name.kfs" ]; then
      sed "0,/^host \(training\|tape\).*/s||host tape $(winpath "$tape" | sed 's/\\/\\\\/g')|" "$script" >"$WORK/com-tape/$name.kfs"
      echo "run_script '$KF' '$WORK/com-tape/$name.kfs' '$WORK/com-tape/$name.txt'" >>"$dir/jobs"
    fi
    sed "0,/^host \(training\|tape\).*/s||host com $(winpath "$WORK/kelmfare.ini" | sed 's/\\/\\\\/g')|" "$script" >"$dir/$name.kfs"
    echo "KELMFARE_FAKE_TAPE='$(winpath "$tape")' run_script '$KF' '$dir/$name.kfs' '$dir/$name.txt'" >>"$dir/jobs"
  done
  run_jobs "$dir/jobs"
  for tape in "$ROOT"/bridge/testing/tapes/*.json; do
    name=$(basename "$tape" .json)
    [ -f "$dir/$name.kfs" ] || continue
    if [ -s "$WORK/com-tape/$name.txt" ] && cmp -s "$WORK/com-tape/$name.txt" "$dir/$name.txt"; then
      pass
    else
      fail "$label: $name: the transcript through --host com differs from the tape host's"
      diff "$WORK/com-tape/$name.txt" "$dir/$name.txt" | head -6
      head -3 "$dir/$name.txt.err"
    fi
  done
}
if want com; then
  stage "--host com, in-process (64-bit fake server)"
  com_ini "$WORK/kelmfare.ini"
  wine regsvr32 /s "$(winpath "$B64/kelmfare-fakehost.dll")" >/dev/null 2>&1
  com_scripts in-process
  check "in-process: no bridge was started" bash -c "! grep -qs 'driven through' '$WORK'/com-in-process/*.err"

  stage "--host com, errors"
  printf 'host com %s\nopen exchange\n' "$(winpath "$WORK/kelmfare.ini")" >"$WORK/open.kfs"
  com_ini "$WORK/kelmfare.ini" KelmFareFake.NoSuchObject
  run_script "$KF" "$WORK/open.kfs" "$WORK/wrong.txt"
  rc=$?
  check "an unregistered class identifier: one message naming it (rc $rc): $(cat "$WORK/wrong.txt.err")" \
    bash -c "[ $rc = 2 ] && grep -q \"The terminal object's class identifier KelmFareFake.NoSuchObject is not registered on this PC: 0x800401F3\" '$WORK/wrong.txt.err'"
  printf '[objects]\r\nTerminal = KelmFareFake.Terminal\r\n' >"$WORK/kelmfare.ini"
  run_script "$KF" "$WORK/open.kfs" "$WORK/missing.txt"
  rc=$?
  check "missing class identifiers: what to set, and where (rc $rc): $(cat "$WORK/missing.txt.err")" \
    bash -c "[ $rc = 2 ] && grep -q 'XmlSession (the structured-request object.s class identifier), Settings (the settings object.s class identifier), SettingsFolderProperty (the settings object.s folder property) are not set in \[objects\] of ' '$WORK/missing.txt.err'"

  stage "--host com through the bridge kelmfare starts"
  wine regsvr32 /s /u "$(winpath "$B64/kelmfare-fakehost.dll")" >/dev/null 2>&1
  com_ini "$WORK/kelmfare.ini"
  if wine "$B32/kelmfare-bridge.exe" --version >/dev/null 2>&1; then
    # The 32-bit fake server, which the 64-bit kelmfare cannot load: the bundled 32-bit bridge.
    wine "$WINEPREFIX/drive_c/windows/syswow64/regsvr32.exe" /s "$(winpath "$B32/kelmfare-fakehost.dll")" >/dev/null 2>&1
    com_scripts bridged
    check "bridged: the log says why and names the bridge" \
      grep -qs 'registered for 32-bit programs only.*driven through .*kelmfare-bridge.exe on 127.0.0.1:' "$WORK"/com-bridged/paged.txt.err
    wine "$WINEPREFIX/drive_c/windows/syswow64/regsvr32.exe" /s /u "$(winpath "$B32/kelmfare-fakehost.dll")" >/dev/null 2>&1
  else
    echo "   this machine runs no 32-bit programs (its kernel has no 32-bit support): the 32-bit fake server is"
    echo "   stood in for by its 64-bit build registered in the 32-bit registry view, and the bridge's whole"
    echo "   path is run with the 64-bit bridge ([bridge] Use = always)"
    # The fake classes as a 32-bit server registers them: CLSIDs in the 32-bit view only.
    wine regsvr32 /s "$(winpath "$B64/kelmfare-fakehost.dll")" >/dev/null 2>&1
    for role in Terminal XmlSession Settings; do
      clsid=$(wine reg query "HKCR\\KelmFareFake.$role\\CLSID" /ve 2>/dev/null | tr -d '\r' | grep -o '{[-0-9A-Fa-f]*}')
      wine reg delete "HKCR\\CLSID\\$clsid" /f >/dev/null 2>&1
      wine reg add "HKCR\\CLSID\\$clsid\\InprocServer32" /ve /d 'C:\\fake32\\kelmfare-fakehost.dll' /f /reg:32 >/dev/null 2>&1
    done
    run_script "$KF" "$WORK/open.kfs" "$WORK/bits.txt"
    rc=$?
    check "32-bit objects: kelmfare turns to the bundled bridge, and says why it could not start it here (rc $rc): $(cat "$WORK/bits.txt.err")" \
      bash -c "[ $rc = 2 ] && grep -q 'The host.s objects are registered for 32-bit programs only (the terminal object (KelmFareFake.Terminal) cannot be created: 0x8004015[24].*), and the bridge .*kelmfare-bridge.exe \(did not start\|cannot be started\)' '$WORK/bits.txt.err'"
    for role in Terminal XmlSession Settings; do
      clsid=$(wine reg query "HKCR\\KelmFareFake.$role\\CLSID" /ve 2>/dev/null | tr -d '\r' | grep -o '{[-0-9A-Fa-f]*}')
      wine reg delete "HKCR\\CLSID\\$clsid" /f /reg:32 >/dev/null 2>&1
    done
    wine regsvr32 /s "$(winpath "$B64/kelmfare-fakehost.dll")" >/dev/null 2>&1
    printf '[bridge]\r\nUse = always\r\nProgram = %s\r\n' "$(winpath "$B64/kelmfare-bridge.exe")" >>"$WORK/kelmfare.ini"
    com_scripts bridged
    check "bridged: the log says why and names the bridge" \
      grep -qs 'Use = always in \[bridge\] of .* says so; they are driven through .*kelmfare-bridge.exe on 127.0.0.1:' "$WORK"/com-bridged/paged.txt.err
  fi
  sleep 1
  check "bridged: every bridge ended with its program" bash -c "! pgrep -f '[k]elmfare-bridge.exe' >/dev/null"
  com_ini "$WORK/kelmfare.ini"
  printf '[bridge]\r\nUse = always\r\nProgram = C:\\nowhere\\kelmfare-bridge.exe\r\n' >>"$WORK/kelmfare.ini"
  run_script "$KF" "$WORK/open.kfs" "$WORK/nobridge.txt"
  rc=$?
  check "a bridge that is not there: one message naming it (rc $rc): $(cat "$WORK/nobridge.txt.err")" \
    bash -c "[ $rc = 2 ] && grep -q 'and the bridge C:.nowhere.kelmfare-bridge.exe is not there' '$WORK/nobridge.txt.err'"
  printf '[objects]\r\nTerminal = KelmFareFake.Terminal\r\n[bridge]\r\nUse = sometimes\r\n' >"$WORK/kelmfare.ini"
fi

# --- the installer ---
if want msi; then
  stage "MSI"
  MSI=$(ls "$BUILD"/kelmfare-*-x64.msi 2>/dev/null | head -n 1)
  VERSION=$(sed -n 's/^project(kelmfare VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
  if [ -z "$MSI" ]; then
    fail "no installer in $BUILD (tools/windows/msi.sh)"
  else
    check "the installer is kelmfare-$VERSION-x64.msi" test "$(basename "$MSI")" = "kelmfare-$VERSION-x64.msi"
    check "the installer's version is $VERSION" bash -c "msiinfo export '$MSI' Property | grep -qP '^ProductVersion\t$VERSION\r?$'"
    check "the installer is per-machine" bash -c "msiinfo export '$MSI' Property | grep -qP '^ALLUSERS\t1\r?$'"
    check "the installer has a Start-menu shortcut" bash -c "msiinfo export '$MSI' Shortcut | grep -q 'kelmfare.exe\|KelmFareShortcut'"
    msiextract -C "$WORK/extract" "$MSI" >"$WORK/msi-files.txt" 2>&1
    for f in "Kelm Fare/kelmfare.exe" "Kelm Fare/kelmfare-bridge.exe" "Kelm Fare/Qt6Widgets.dll" "Kelm Fare/Qt6Core.dll" \
      "Kelm Fare/platforms/qwindows.dll" "Kelm Fare/styles/qwindowsvistastyle.dll" "Kelm Fare/libstdc++-6.dll" \
      "Kelm Fare/libwinpthread-1.dll" "Kelm Fare/guide/index.html" "Kelm Fare/scenarios/default.json" \
      "Kelm Fare/kelmfare.ini.sample"; do
      check "the installer holds $f" grep -q "$f\$" "$WORK/msi-files.txt"
    done
    wine msiexec /i "$(winpath "$MSI")" /qn >/dev/null 2>&1
    check "msiexec /i exits 0" test $? = 0
    PF="$WINEPREFIX/drive_c/Program Files/Kelm Fare"
    check "installed into Program Files" test -f "$PF/kelmfare.exe"
    lnk=$(find "$WINEPREFIX/drive_c" -iname 'Kelm Fare.lnk' 2>/dev/null | head -n 1)
    check "the Start-menu shortcut is there" test -n "$lnk"
    got=$(wine "$PF/kelmfare.exe" --version 2>&1 | tr -d '\r')
    check "the installed kelmfare.exe --version says $VERSION (got $got)" test "$got" = "kelmfare $VERSION"
    # A script run from the program's folder, as the shortcut starts it there.
    cp "$ROOT/tests/scripts/exchange/load_default.kfs" "$WORK/installed.kfs"
    (cd "$PF" && wine kelmfare.exe --script "$(winpath "$WORK/installed.kfs")" >"$WORK/installed.txt" 2>&1)
    check "a script run by the installed program gives its transcript" \
      cmp -s "$WORK/installed.txt" "$ROOT/tests/scripts/exchange/load_default.expected"
    wine msiexec /x "$(winpath "$MSI")" /qn >/dev/null 2>&1
    check "msiexec /x exits 0" test $? = 0
    check "msiexec /x removes the program" test ! -e "$PF/kelmfare.exe"
  fi
fi

if want bench; then
  stage "benchmarks (figures, not tests)"
  bash "$ROOT/tools/windows/bench.sh" "$BUILD" 2>&1 | sed 's/^/   /'
fi

echo "${SECONDS}s"
echo "$PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
