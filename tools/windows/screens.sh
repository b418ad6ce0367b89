#!/usr/bin/env bash
# Kelm Fare's windows with the windows platform plugin, on the X display Wine draws on
# (tools/windows/test.sh runs it under xvfb-run): the main menu, the exchange window, what F1
# opens there (a window only where a browser or viewer shows the guide), and a message box
# (the exchange on a host with no booking), each saved as a screenshot in OUTDIR. Prints
# "screens: ok NAME (TITLE)" or "screens: FAILED NAME why" for each on standard error.
#   bash tools/windows/screens.sh BUILD-WIN-DIR OUTDIR
set -uo pipefail
BUILD=$(cd "$1" && pwd)
OUT=$2
mkdir -p "$OUT"
export WINEQT_QPA_PLATFORM=windows
unset WINEQT_FORCE_STDERR_LOGGING
RUN=$(mktemp -d)
cp "$BUILD"/scenarios/nobooking.json "$RUN/"

# The program's windows (not Wine's own helper windows), by id.
visible() {
  local w
  for w in $(xdotool search --name '.' 2>/dev/null); do
    case "$(xdotool getwindowname "$w" 2>/dev/null)" in "Default IME" | "") ;; *) echo "$w" ;; esac
  done | sort
}
# shot BEFORE NAME [TRIES]: waits (up to TRIES half seconds, default 120) for a window not
# among BEFORE, saves the screen, and prints the new window's id on the last line.
shot() {
  local before=$1 name=$2 w=""
  for _ in $(seq "${3:-120}"); do
    w=$(comm -13 <(echo "$before") <(visible) | tail -n 1)
    [ -n "$w" ] && break
    sleep 0.5
  done
  if [ -z "$w" ]; then
    echo "screens: FAILED $name no new window appeared" >&2
    return 1
  fi
  sleep 2  # painted
  if import -window root "$OUT/$name.png"; then
    echo "screens: ok $name ($(xdotool getwindowname "$w" 2>/dev/null))" >&2
  else
    echo "screens: FAILED $name import" >&2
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

# The main menu; Alt+E presses Exchange; F1 in the exchange window.
before=$(visible)
start --host training
menu=$(shot "$before" main-menu | tail -n 1)
if [ -n "$menu" ]; then
  # The keys again when the first press came before the window took the focus.
  before=$(visible)
  exch=""
  for _ in 1 2 3; do
    keys "$menu" alt+e
    exch=$(shot "$before" exchange 40 2>/dev/null | tail -n 1)
    [ -n "$exch" ] && break
  done
  [ -n "$exch" ] && echo "screens: ok exchange ($(xdotool getwindowname "$exch" 2>/dev/null))" >&2 ||
    echo "screens: FAILED exchange no new window appeared" >&2
  if [ -n "$exch" ]; then
    before=$(visible)
    keys "$exch" F1
    shot "$before" guide >/dev/null 2>&1 || echo "screens: note: F1 opened no window of its own here (no browser under Wine)" >&2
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
  box=""
  for _ in 1 2 3; do
    keys "$menu" alt+e
    box=$(shot "$before" message-box 40 2>/dev/null | tail -n 1)
    [ -n "$box" ] && break
  done
  [ -n "$box" ] && echo "screens: ok message-box ($(xdotool getwindowname "$box" 2>/dev/null))" >&2 ||
    echo "screens: FAILED message-box no new window appeared" >&2
fi
wineserver -k 2>/dev/null
sed 's/^/screens: program: /' "$RUN/out.txt" | head -20
rm -rf "$RUN"
