#!/usr/bin/env bash
# Kelm Fare's windows with the windows platform plugin, on the X display Wine draws on
# (tools/windows/test.sh runs it under xvfb-run): the main menu, the exchange window, F1 in
# it, and a message box (the exchange on a host with no booking), each saved as a screenshot
# in OUTDIR. Prints "screens: ok NAME" or "screens: FAILED NAME why" for each, and the titles
# of the windows seen.
#   bash tools/windows/screens.sh BUILD-WIN-DIR OUTDIR
set -uo pipefail
BUILD=$1
OUT=$2
mkdir -p "$OUT"
export WINEQT_QPA_PLATFORM=windows
unset WINEQT_FORCE_STDERR_LOGGING
RUN=$(mktemp -d)
cp "$BUILD"/scenarios/nobooking.json "$RUN/"

visible() { xdotool search --onlyvisible --name '.' 2>/dev/null | sort; }
# shot NAME: waits (up to 60 s) for a window not shown before, saves the screen, and prints
# the new window's id on the last line.
shot() {
  local before=$1 name=$2 w=""
  for _ in $(seq 120); do
    w=$(comm -13 <(echo "$before") <(visible) | tail -n 1)
    [ -n "$w" ] && break
    sleep 0.5
  done
  if [ -z "$w" ]; then
    echo "screens: FAILED $name no new window appeared"
    return 1
  fi
  sleep 2  # painted
  if import -window root "$OUT/$name.png"; then
    echo "screens: ok $name ($(xdotool getwindowname "$w" 2>/dev/null))"
  else
    echo "screens: FAILED $name import"
  fi
  echo "$w"
}
keys() {  # keys WINDOW KEY...: the window gets the focus, then the keys
  local w=$1
  shift
  xdotool windowfocus --sync "$w" 2>/dev/null || xdotool windowfocus "$w" 2>/dev/null
  sleep 0.5
  xdotool key --delay 200 "$@"
}
start() {  # start ARGS...: kelmfare.exe in the run folder
  (cd "$RUN" && exec wine "$BUILD/kelmfare.exe" "$@" >>"$RUN/out.txt" 2>&1) &
}

# The main menu; Tab from Quote fare to Modify fare to Exchange, Space presses it; F1.
before=$(visible)
start --host training
menu=$(shot "$before" main-menu | tail -n 1)
if [ -n "$menu" ]; then
  before=$(visible)
  keys "$menu" Tab Tab space
  exch=$(shot "$before" exchange | tail -n 1)
  if [ -n "$exch" ]; then
    before=$(visible)
    keys "$exch" F1
    shot "$before" guide >/dev/null
  fi
fi
wineserver -k 2>/dev/null
sleep 1

# A message box: the exchange stops on a host without a booking.
before=$(visible)
start --host training:nobooking.json
menu=$(shot "$before" main-menu-nobooking | tail -n 1)
if [ -n "$menu" ]; then
  before=$(visible)
  keys "$menu" Tab Tab space
  shot "$before" message-box >/dev/null
fi
wineserver -k 2>/dev/null
sed 's/^/screens: program: /' "$RUN/out.txt" | head -20
rm -rf "$RUN"
