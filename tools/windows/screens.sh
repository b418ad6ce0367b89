#!/usr/bin/env bash
# Kelm Fare's windows with the windows platform plugin, on the X display Wine draws on
# (tools/windows/test.sh runs it under xvfb-run): the main menu, the exchange window, the
# user guide with F1, and a message box, each saved as a screenshot in OUTDIR. Prints a
# "screens: ok NAME" or "screens: FAILED NAME why" line for each.
#   bash tools/windows/screens.sh BUILD-WIN-DIR OUTDIR
set -uo pipefail
BUILD=$1
OUT=$2
mkdir -p "$OUT"
export WINEQT_QPA_PLATFORM=windows
unset WINEQT_FORCE_STDERR_LOGGING
LOGS=$(mktemp -d)
# The program's windows stand alone (no window manager): they are found by title and typed at.
window() { xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
shot() {  # shot NAME TITLE: waits for a window whose title matches, then saves the screen
  local w
  w=$(timeout 60 bash -c "until xdotool search --onlyvisible --name '$2' >/dev/null 2>&1; do sleep 0.5; done; xdotool search --onlyvisible --name '$2' | head -n 1")
  if [ -z "$w" ]; then
    echo "screens: FAILED $1 no window titled $2"
    return 1
  fi
  sleep 2  # painted
  import -window root "$OUT/$1.png" && echo "screens: ok $1" || echo "screens: FAILED $1 import"
  echo "$w"
}
keys() {  # keys WINDOW KEY...: focus the window, then type
  local w=$1
  shift
  xdotool windowfocus --sync "$w" 2>/dev/null || xdotool windowfocus "$w"
  sleep 0.3
  xdotool key --window "$w" --delay 150 "$@"
}

(cd "$LOGS" && wine "$BUILD/kelmfare.exe" --host training >"$LOGS/out.txt" 2>&1) &
prog=$!
w=$(shot main-menu "Kelm Fare" | tail -n 1)
if [ -n "$w" ]; then
  # Tab from Quote fare to Modify fare to Exchange, and press it.
  keys "$w" Tab Tab space
  e=$(shot exchange "Exchange" | tail -n 1)
  if [ -n "$e" ]; then
    keys "$e" F1
    shot guide "Kelm Fare|Guide|guide|browser|help" >/dev/null
    xdotool key Escape 2>/dev/null
    sleep 1
    # Escape in the exchange window asks whether to close it: a message box.
    keys "$e" Escape
    shot message-box "Exchange|Kelm Fare" >/dev/null
  fi
fi
kill "$prog" 2>/dev/null
wineserver -k 2>/dev/null
rm -rf "$LOGS"
