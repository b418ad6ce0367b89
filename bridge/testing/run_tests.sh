#!/usr/bin/env bash
# The bridge's tests under Wine: cross-builds kelmfare-bridge.exe (64-bit and 32-bit) and the
# fake host, registers the fake host in a throwaway Wine prefix, serves it with the bridge on
# a loopback port, and checks that scripts give the same transcript through the bridge as on
# the tape host with the same tape; then the protocol's refusals, a host failure, a bridge
# stopped mid-session, start-up errors, and the per-call overhead. Ends with
# "N passed, N failed". Needs build/kelmfare (tools/kf.sh builds it).
#   bash bridge/testing/run_tests.sh [--bench-rounds N]
set -uo pipefail
cd "$(dirname "$0")/../.."
ROOT=$(pwd)
KELMFARE=${KELMFARE:-$ROOT/build/kelmfare}
JOBS=${JOBS:-2}
BENCH_ROUNDS=2000
[ "${1:-}" = "--bench-rounds" ] && BENCH_ROUNDS=${2:-2000}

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

# --- tools: the cross compiler and Wine, installed when missing ---
need=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64)
command -v wine >/dev/null || need+=(wine64)
command -v curl >/dev/null || need+=(curl)
command -v python3 >/dev/null || need+=(python3)
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}" >/dev/null
fi
if [ ! -x "$KELMFARE" ]; then
  echo "no $KELMFARE: build the project first (tools/kf.sh build)" >&2
  exit 1
fi

# --- builds ---
for bits in 64 32; do
  arch=x86_64
  [ $bits = 32 ] && arch=i686
  echo "== [${SECONDS}s] kelmfare-bridge, $bits-bit"
  cmake -S "$ROOT/bridge" -B "$ROOT/build-bridge$bits" -DCMAKE_TOOLCHAIN_FILE="$ROOT/bridge/cmake/mingw-w64-$arch.cmake" \
    >/dev/null || exit 1
  cmake --build "$ROOT/build-bridge$bits" -j"$JOBS" >/dev/null || exit 1
done
B64=$ROOT/build-bridge64
# One file each: the programs import only system DLLs (no compiler runtime beside them).
for bits in 64 32; do
  arch=x86_64
  [ $bits = 32 ] && arch=i686
  imports=$($arch-w64-mingw32-objdump -p "$ROOT/build-bridge$bits/kelmfare-bridge.exe" | sed -n 's/.*DLL Name: //p' | tr 'A-Z' 'a-z')
  check "the $bits-bit bridge needs no runtime DLLs (imports: $(echo $imports))" \
    bash -c "! grep -qE 'libstdc|libgcc|libwinpthread' <<<'$imports'"
  fmt=$($arch-w64-mingw32-objdump -f "$ROOT/build-bridge$bits/kelmfare-bridge.exe" | sed -n 's/.*file format //p')
  want=pei-x86-64
  [ $bits = 32 ] && want=pei-i386
  check "the $bits-bit bridge is a $want program (got $fmt)" test "$fmt" = "$want"
done

echo "== [${SECONDS}s] configuration reader"
mkdir -p "$ROOT/build-bridge64/native"
if g++ -std=c++20 -I"$ROOT/bridge/src" -I"$ROOT/src" "$ROOT/bridge/testing/config_test.cpp" "$ROOT/bridge/src/config.cpp" \
  -o "$ROOT/build-bridge64/native/config_test"; then
  out=$("$ROOT/build-bridge64/native/config_test" "$ROOT/bridge/kelmfare-bridge.ini")
  echo "$out" | grep FAILED
  PASSED=$((PASSED + $(sed -n 's/^config: \([0-9]*\) passed.*/\1/p' <<<"$out")))
  FAILED=$((FAILED + $(sed -n 's/.* \([0-9]*\) failed$/\1/p' <<<"$out")))
else
  fail "the configuration test builds"
fi

# --- a throwaway Wine prefix with the fake host registered ---
WORK=$(mktemp -d /tmp/kf-bridge-test.XXXXXX)
export WINEPREFIX=$WORK/prefix WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
BRIDGES=()
cleanup() {
  for p in "${BRIDGES[@]}"; do kill "$p" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
echo "== [${SECONDS}s] Wine prefix"
wine wineboot -i >/dev/null 2>&1
wine regsvr32 /s "$(winepath -w "$B64/kelmfare-fakehost.dll")" >/dev/null 2>&1
check "regsvr32 registers the fake host" wine reg query 'HKCR\KelmFareFake.Terminal\CLSID' >/dev/null 2>&1

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() {
  for _ in $(seq 300); do
    (exec 3<>/dev/tcp/127.0.0.1/"$1") 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
winpath() { winepath -w "$1" 2>/dev/null; }

echo "anna:anna-0123456789abcdef" >"$WORK/tokens"
echo "ben:ben-0123456789abcdef" >>"$WORK/tokens"
echo "anna-0123456789abcdef" >"$WORK/anna.token"
echo "wrong-0123456789abcdef" >"$WORK/wrong.token"

write_ini() {  # write_ini FILE PORT [TERMINAL]
  cat >"$1" <<INI
; the fake host's objects
[objects]
Terminal = ${3:-KelmFareFake.Terminal}
XmlSession = KelmFareFake.XmlSession
Settings = KelmFareFake.Settings
SettingsFolderProperty = DataFolder

[server]
Listen = 127.0.0.1:$2
TokenFile = $(winpath "$WORK/tokens")
LogFile = $(winpath "$1.log")
INI
}

start_bridge() {  # start_bridge INI PORT: BRIDGE_PID set; false when it does not listen
  wine "$B64/kelmfare-bridge.exe" --config "$(winpath "$1")" >"$1.out" 2>&1 &
  BRIDGE_PID=$!
  BRIDGES+=("$BRIDGE_PID")
  wait_port "$2"
}

# --- transcripts through the bridge equal those on the tape host ---
PORT=$(free_port)
write_ini "$WORK/a.ini" "$PORT"
cp "$ROOT/bridge/testing/tapes/paged.json" "$WORK/current.json"
export KELMFARE_FAKE_TAPE=$(winpath "$WORK/current.json")
if ! start_bridge "$WORK/a.ini" "$PORT"; then
  fail "the bridge starts on port $PORT: $(cat "$WORK/a.ini.out")"
  echo "$PASSED passed, $FAILED failed"
  exit 1
fi
BRIDGE_A=$BRIDGE_PID
echo "== [${SECONDS}s] scripts through the bridge (port $PORT)"
# A script for each tape: tests/scripts/FOLDER/NAME.kfs for FOLDER_NAME.json, else testing/scripts/NAME.kfs.
for tape in "$ROOT"/bridge/testing/tapes/*.json; do
  name=$(basename "$tape" .json)
  script="$ROOT/tests/scripts/${name%%_*}/${name#*_}.kfs"
  [ -f "$script" ] || script="$ROOT/bridge/testing/scripts/$name.kfs"
  if [ ! -f "$script" ]; then
    fail "$name: no script for the tape"
    continue
  fi
  sed "0,/^host \(training\|tape\).*/s||host tape $tape|" "$script" >"$WORK/$name.tape.kfs"
  sed "0,/^host \(training\|tape\).*/s||host remote http://127.0.0.1:$PORT/default|" "$script" >"$WORK/$name.remote.kfs"
  "$KELMFARE" --script "$WORK/$name.tape.kfs" >"$WORK/$name.tape.txt" 2>&1
  cp "$tape" "$WORK/current.json"  # the fake host reads it afresh for the new session
  "$KELMFARE" --script "$WORK/$name.remote.kfs" --token-file "$WORK/anna.token" >"$WORK/$name.remote.txt" 2>&1
  # A tape recorded from the training host should still give its transcript; when the program
  # asks otherwise now, the tape wants recording again (a note: the comparison below holds).
  expected=${script%.kfs}.expected
  if [ -f "$expected" ] && ! cmp -s "$WORK/$name.tape.txt" "$expected"; then
    echo "note: $name: the tape no longer gives the training host's transcript; re-record it with bridge/testing/make_tapes.sh"
  fi
  if cmp -s "$WORK/$name.tape.txt" "$WORK/$name.remote.txt" && [ -s "$WORK/$name.tape.txt" ]; then
    pass
  else
    fail "$name: the transcript through the bridge differs from the tape host's"
    diff "$WORK/$name.tape.txt" "$WORK/$name.remote.txt" | head -10
  fi
done

# --- the protocol's answers and refusals ---
echo "== [${SECONDS}s] protocol"
cp "$ROOT/bridge/testing/tapes/paged.json" "$WORK/current.json"
URL=http://127.0.0.1:$PORT
call() {  # call TOKEN METHOD PATH [BODY]: prints "STATUS BODY"
  local auth=()
  [ -n "$1" ] && auth=(-H "Authorization: Bearer $1")
  local data=()
  [ $# -ge 4 ] && data=(--data-binary "$4" -H "Content-Type: application/json")
  curl -s -m 30 -X "$2" "${auth[@]}" "${data[@]}" -w ' %{http_code}' "$URL$3" | sed 's/^\(.*\) \([0-9]*\)$/\2 \1/'
}
expect() {  # expect DESCRIPTION GOT PATTERN
  if grep -qE -- "$3" <<<"$2"; then pass; else fail "$1: got $2"; fi
}
A=anna-0123456789abcdef
open=$(call $A POST /v1/sessions '{"scenario":"default"}')
expect "a session opens" "$open" '^200 \{"session":"[0-9a-f]{32}","settingsFolder":""\}$'
SID=$(sed -n 's/.*"session":"\([0-9a-f]*\)".*/\1/p' <<<"$open")
expect "the first page and the pages waiting" "$(call $A POST /v1/sessions/$SID/entry '{"text":"<FORMAT>*HTI</FORMAT>","today":"2026-12-12"}')" \
  '^200 \{"lines":\["ELECTRONIC TICKET LIST - KQ7X2M/7SG1<SOM/>","NAME .*"\],"more":2\}$'
expect "the second page" "$(call $A POST /v1/sessions/$SID/more '{}')" '^200 \{"lines":\["TRAN/VAN HUNG MR.*","TRAN/THI MAI.*"\],"more":1\}$'
expect "the last page, outside the code page too" "$(call $A POST /v1/sessions/$SID/more)" '^200 \{"lines":\["TRÂN/MINH KHOA Ł-ET.*","LE/QUANG.*"\],"more":0\}$'
expect "no page waits" "$(call $A POST /v1/sessions/$SID/more '{}')" '^200 \{"lines":\[\],"more":0\}$'
expect "an entry not on the tape" "$(call $A POST /v1/sessions/$SID/entry '{"text":"<FORMAT>*R</FORMAT>"}')" '^200 \{"lines":\["NO ANSWER ON TAPE"\],"more":0\}$'
expect "an XML request" "$(call $A POST /v1/sessions/$SID/xml '{"request":"<PNRBFManagement_11><PNRBFRetrieveMods><CurrentPNR/></PNRBFRetrieveMods><FareRedisplayMods><DisplayAction><Action>I</Action></DisplayAction></FareRedisplayMods></PNRBFManagement_11>","header":"<Application/>"}')" \
  '^200 \{"answer":"<PNRBFManagement_11>.*</PNRBFManagement_11>"\}$'
expect "a host failure: host_error with the HRESULT and the host's text" \
  "$(call $A POST /v1/sessions/$SID/entry '{"text":"<FORMAT>*HTE</FORMAT>"}')" \
  '^502 \{"error":\{"code":"host_error","text":"the terminal object.s MakeEntry failed: 0x80020009 \(Exception occurred\); 0x80004005 .*KelmFareFake.Terminal: the host lost the work area"\}\}$'
expect "no token" "$(call '' POST /v1/sessions/$SID/more '{}')" '^401 \{"error":\{"code":"unauthorized"'
expect "a wrong token" "$(call wrong-0123456789abcdef POST /v1/sessions '{}')" '^401 \{"error":\{"code":"unauthorized"'
expect "a wrong token on an unknown path" "$(call wrong-0123456789abcdef GET /v1/nothing)" '^401 '
expect "an unknown path" "$(call $A GET /v1/nothing)" '^404 \{"error":\{"code":"not_found"'
expect "another token's session" "$(call ben-0123456789abcdef POST /v1/sessions/$SID/more '{}')" '^404 \{"error":\{"code":"not_found"'
expect "an unknown session" "$(call $A POST /v1/sessions/0123456789abcdef0123456789abcdef/more '{}')" '^404 '
expect "a body that is not JSON" "$(call $A POST /v1/sessions/$SID/entry 'text')" '^400 \{"error":\{"code":"bad_request"'
expect "a missing entry text" "$(call $A POST /v1/sessions/$SID/entry '{}')" '^400 .*\\"text\\" is missing'
expect "an entry text of the wrong type" "$(call $A POST /v1/sessions/$SID/entry '{"text":5}')" '^400 '
expect "a bad scenario name" "$(call $A POST /v1/sessions '{"scenario":"../x"}')" '^400 '
head -c 1048600 /dev/zero | tr '\0' 'a' >"$WORK/big.txt"
expect "a body over 1 MiB, before the token" \
  "$(curl -s -m 30 -H 'Authorization: Bearer nobody' --data-binary @"$WORK/big.txt" -w ' %{http_code}' "$URL/v1/sessions/$SID/xml" | sed 's/^\(.*\) \([0-9]*\)$/\2 \1/')" \
  '^413 \{"error":\{"code":"too_large"'
expect "no booking dump on a real host" "$(call $A GET /v1/sessions/$SID/booking)" '^404 '
expect "admin calls need the trainer" "$(call $A GET /v1/admin/activity)" '^403 \{"error":\{"code":"forbidden"'
expect "a session closes" "$(call $A DELETE /v1/sessions/$SID)" '^200 \{\}$'
# A token's 33rd session drops its least recently used one.
B=ben-0123456789abcdef
ids=()
for _ in $(seq 32); do ids+=("$(call $B POST /v1/sessions '{}' | sed -n 's/.*"session":"\([0-9a-f]*\)".*/\1/p')"); done
expect "a token keeps 32 sessions" "$(call $B POST /v1/sessions/${ids[0]}/more '{}')" '^200 '
call $B POST /v1/sessions '{}' >/dev/null
expect "the 33rd session keeps the one used lately" "$(call $B POST /v1/sessions/${ids[0]}/more '{}')" '^200 '
expect "the 33rd session drops the least recently used" "$(call $B POST /v1/sessions/${ids[1]}/more '{}')" '^404 '
expect "a closed session is gone" "$(call $A POST /v1/sessions/$SID/more '{}')" '^404 '

# The client with a wrong token: a clear message naming the server, never the token.
printf 'host remote %s/default\nopen exchange\n' "$URL" >"$WORK/wrong.kfs"
"$KELMFARE" --script "$WORK/wrong.kfs" --token-file "$WORK/wrong.token" >"$WORK/wrong.out" 2>"$WORK/wrong.err"
rc=$?
check "a wrong token: the client stops (rc $rc) naming the server: $(cat "$WORK/wrong.err")" \
  bash -c "[ $rc -ne 0 ] && grep -q 'The host server $URL refused the call (unauthorized' '$WORK/wrong.err' && ! grep -q wrong-0123 '$WORK/wrong.err' '$WORK/wrong.out'"

# --- the per-call overhead (figures, not a test) ---
echo "== [${SECONDS}s] overhead: a three-page entry, in-process and through the bridge"
printf '{"terminal":[{"entry":"BENCH","pages":[["a","b","c","d","e","f","g","h"],["i","j","k","l","m","n","o","p"],["q","r","s","t","u","v","w","x"]]}]}\n' >"$WORK/current.json"
wine "$B64/bridge-overhead.exe" --config "$(winpath "$WORK/a.ini")" --port "$PORT" \
  --token-file "$(winpath "$WORK/tokens")" --rounds "$BENCH_ROUNDS" 2>&1 | sed 's/^/   /'
kill "$BRIDGE_A"

# --- a second bridge: the settings folder, and stopped in the middle of a session ---
echo "== [${SECONDS}s] settings folder, bridge stopped mid-session"
PORT2=$(free_port)
write_ini "$WORK/b.ini" "$PORT2"
# The tape whose ticket list comes late, so the bridge can be stopped while it is asked.
python3 - "$ROOT/bridge/testing/tapes/paged.json" "$WORK/slow.json" <<'PY'
import json, sys
t = json.load(open(sys.argv[1], encoding="utf-8"))
for item in t["terminal"]:
    item["delayMs"] = 4000
json.dump(t, open(sys.argv[2], "w", encoding="utf-8"))
PY
KELMFARE_FAKE_TAPE=$(winpath "$WORK/slow.json") KELMFARE_FAKE_SETTINGS_FOLDER='C:\hostlib' \
  start_bridge "$WORK/b.ini" "$PORT2" || fail "the second bridge starts"
BRIDGE_B=$BRIDGE_PID
URL=http://127.0.0.1:$PORT2
expect "the settings folder as the settings object gives it, ending in a separator" \
  "$(call $A POST /v1/sessions '{}')" '^200 \{"session":"[0-9a-f]{32}","settingsFolder":"C:\\\\hostlib\\\\"\}$'
# Sessions run in parallel: while one waits for its slow entry, another is answered.
S1=$(call $A POST /v1/sessions '{}' | sed -n 's/.*"session":"\([0-9a-f]*\)".*/\1/p')
S2=$(call $A POST /v1/sessions '{}' | sed -n 's/.*"session":"\([0-9a-f]*\)".*/\1/p')
call $A POST /v1/sessions/$S1/entry '{"text":"<FORMAT>*HTI</FORMAT>"}' >"$WORK/slow1.txt" &
slow=$!
sleep 0.5
t0=$(date +%s%N)
got=$(call $A POST /v1/sessions/$S2/xml '{"request":"<CurrentPNR/>","header":""}')
t1=$(date +%s%N)
expect "another session is answered while one waits ($(((t1 - t0) / 1000000)) ms)" "$got $(((t1 - t0) / 1000000))" \
  '^200 \{"answer":"<.* ([0-9]{1,3}|[0-2][0-9]{3})$'
wait $slow
expect "the slow entry is answered in the end" "$(cat "$WORK/slow1.txt")" '^200 \{"lines":\["ELECTRONIC'
printf 'host remote %s/default\nclock 2026-12-12T10:00:00\nopen exchange\n' "$URL" >"$WORK/stopped.kfs"
"$KELMFARE" --script "$WORK/stopped.kfs" --token-file "$WORK/anna.token" >"$WORK/stopped.out" 2>&1 &
client=$!
for _ in $(seq 100); do
  [ "$(grep -c 'session opened' "$WORK/b.ini.log" 2>/dev/null)" -ge 4 ] && break
  sleep 0.1
done
sleep 1  # the entry is under way
kill "$BRIDGE_B"
wait "$client"
# A display whose answer was lost is sent once more: the bridge, gone by then, cannot be reached.
check "the bridge stopped mid-session: the window reports the host server's failure: $(head -c 600 "$WORK/stopped.out")" \
  grep -qE "^! Error \| 0 \| Error # +440 was generated by kelmfare.HostObject.rThe host server $URL (closed the connection|cannot be reached)" "$WORK/stopped.out"

# --- start-up errors ---
echo "== [${SECONDS}s] start-up errors"
PORT3=$(free_port)
write_ini "$WORK/c.ini" "$PORT3" KelmFareFake.NoSuchObject
wine "$B64/kelmfare-bridge.exe" --config "$(winpath "$WORK/c.ini")" >"$WORK/c.out" 2>&1
rc=$?
check "an unregistered class identifier stops the start (rc $rc): $(cat "$WORK/c.out")" \
  bash -c "[ $rc -eq 1 ] && grep -q \"kelmfare-bridge: the terminal object's class identifier KelmFareFake.NoSuchObject is not registered on this PC: 0x800401F3\" '$WORK/c.out'"
check "the start-up error is logged" grep -q 'cannot start: the terminal object' "$WORK/c.ini.log"
sed '/^Terminal/d' "$WORK/c.ini" >"$WORK/d.ini"
wine "$B64/kelmfare-bridge.exe" --config "$(winpath "$WORK/d.ini")" >"$WORK/d.out" 2>&1
rc=$?
check "a missing class identifier stops the start (rc $rc): $(cat "$WORK/d.out")" \
  bash -c "[ $rc -eq 1 ] && grep -q 'Terminal (the terminal object.s class identifier) is not set' '$WORK/d.out'"
sed "s/^Listen = .*/Listen = 0.0.0.0:$PORT3/" "$WORK/a.ini" >"$WORK/e.ini"
wine "$B64/kelmfare-bridge.exe" --config "$(winpath "$WORK/e.ini")" >"$WORK/e.out" 2>&1
rc=$?
check "listening beyond loopback needs AllowNetwork (rc $rc): $(cat "$WORK/e.out")" \
  bash -c "[ $rc -eq 1 ] && grep -q 'not a loopback address' '$WORK/e.out'"

echo "$PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
