#!/usr/bin/env bash
# The Windows build's benchmarks under Wine (run by tools/windows/test.sh in the Wine prefix
# it made, with the 64-bit fake automation server registered):
#   first paint of the main menu against a bare Qt window (offscreen plugin), medians of 7
#   starts each; an entry in-process (--host com) against the same entry through the bridge.
#   bash tools/windows/bench.sh BUILD-WIN-DIR
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$1
median() { sort -n | awk '{a[NR]=$1} END {print (NR ? a[int((NR + 1) / 2)] : 0)}'; }
menu=() bare=()
for _ in 1 2 3 4 5 6 7; do
  menu+=("$(wine "$BUILD/bench/windows/bench_first_paint.exe" menu 2>/dev/null | tr -d '\r')")
  bare+=("$(wine "$BUILD/bench/windows/bench_first_paint.exe" bare 2>/dev/null | tr -d '\r')")
done
m=$(printf '%s\n' "${menu[@]}" | median)
b=$(printf '%s\n' "${bare[@]}" | median)
awk -v m="$m" -v b="$b" 'BEGIN {
  printf "first paint from process start: main menu %.0f ms, bare Qt window %.0f ms: %.2fx (goal: within 1.2x)\n", m, b, (b > 0 ? m / b : 0) }'
ini=$(mktemp -d)/kelmfare.ini
printf '[objects]\r\nTerminal = KelmFareFake.Terminal\r\nXmlSession = KelmFareFake.XmlSession\r\nSettings = KelmFareFake.Settings\r\nSettingsFolderProperty = DataFolder\r\n' >"$ini"
printf '{"terminal":[{"entry":"BENCH","pages":[["a","b","c","d","e","f","g","h"],["i","j","k","l","m","n","o","p"],["q","r","s","t","u","v","w","x"]]}]}\n' >"${ini%/*}/bench.json"
wine regsvr32 /s "$(winepath -w "$ROOT/build-bridge64/kelmfare-fakehost.dll")" >/dev/null 2>&1
KELMFARE_FAKE_TAPE=$(winepath -w "${ini%/*}/bench.json") wine "$BUILD/bench/windows/bench_com_entry.exe" \
  "$(winepath -w "$ini")" "$(winepath -w "$ROOT/build-bridge64/kelmfare-bridge.exe")" "${BENCH_ROUNDS:-300}" 2>&1 | tr -d '\r'
rm -rf "${ini%/*}"
