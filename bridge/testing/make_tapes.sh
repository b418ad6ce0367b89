#!/usr/bin/env bash
# Records the bridge test's tapes: each end-to-end script of tests/scripts runs through
# kelmfare-hostd (its training host, fresh state) with record_tape.py in between, and the
# calls it made become bridge/testing/tapes/FOLDER_NAME.json. Run from the project root after
# a normal build (build/kelmfare, build/kelmfare-hostd):  bash bridge/testing/make_tapes.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$(pwd)
OUT=$ROOT/bridge/testing/tapes
WORK=$(mktemp -d)
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -f "$ROOT"/tests/scripts/*/.bridge-record.kfs
  rm -rf "$WORK"
}
trap cleanup EXIT
mkdir -p "$OUT"
echo "anna:anna-0123456789abcdef" >"$WORK/tokens"
echo "anna-0123456789abcdef" >"$WORK/anna.token"
HOSTD_PORT=18490
PROXY_PORT=18491

wait_port() {
  for _ in $(seq 100); do
    (exec 3<>/dev/tcp/127.0.0.1/"$1") 2>/dev/null && return 0
    sleep 0.1
  done
  echo "nothing listens on port $1" >&2
  return 1
}

for script in "$ROOT"/tests/scripts/*/*.kfs; do
  grep -q '^dump host' "$script" && continue  # a tape has no booking dump
  name=$(basename "$(dirname "$script")")_$(basename "$script" .kfs)
  rm -rf "$WORK/state"
  "$ROOT/build/kelmfare-hostd" --token-file "$WORK/tokens" --listen 127.0.0.1:$HOSTD_PORT \
    --scenarios "$ROOT/scenarios" --state "$WORK/state" >/dev/null 2>&1 &
  hostd=$!
  python3 "$ROOT/bridge/testing/record_tape.py" --upstream http://127.0.0.1:$HOSTD_PORT --port $PROXY_PORT \
    --out "$OUT/$name.json" &
  proxy=$!
  PIDS=("$hostd" "$proxy")
  wait_port $HOSTD_PORT
  wait_port $PROXY_PORT
  scenario=$(sed -n 's/^host training *//p' "$script" | head -1)
  scenario=$(basename "${scenario:-default}" .json)
  # Beside the original, so that its relative paths still hold.
  sed "0,/^host training.*/s||host remote http://127.0.0.1:$PROXY_PORT/$scenario|" "$script" >"$(dirname "$script")/.bridge-record.kfs"
  "$ROOT/build/kelmfare" --script "$(dirname "$script")/.bridge-record.kfs" --token-file "$WORK/anna.token" \
    >"$WORK/out.txt" || echo "$name: the script failed" >&2
  rm -f "$(dirname "$script")/.bridge-record.kfs"
  kill "$hostd" "$proxy"
  wait "$hostd" "$proxy" 2>/dev/null || true
  PIDS=()
  echo "$name: $(python3 -c 'import json,sys; t=json.load(open(sys.argv[1])); print(len(t["terminal"]), "entries,", len(t["xml"]), "requests")' "$OUT/$name.json")"
done
