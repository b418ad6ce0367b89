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
# A Wine server left from earlier stages was started without this display: its desktop
# would never show our windows, so the shots start with a server of their own.
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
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
# viewable TITLE [TRIES]: waits (up to TRIES half seconds, default 40) until a window of that
# title is shown (Qt may make a window before it shows it); prints its id.
viewable() {
  local w
  for _ in $(seq "${2:-40}"); do
    for w in $(xdotool search --name "^$1\$" 2>/dev/null); do
      if xwininfo -id "$w" 2>/dev/null | grep -q IsViewable; then
        echo "$w"
        return 0
      fi
    done
    sleep 0.5
  done
  return 1
}
# snap NAME TITLE TRIES: a screenshot once a window of that title is shown
snap() {
  local w
  w=$(viewable "$2" "$3") || return 1
  sleep 2  # painted
  import -window root "$OUT/$1.png" && echo "screens: ok $1 ($2)" >&2
  echo "$w"
}
# press_exchange WINDOW TRY: Alt+E on the main menu; on a second try a click on its Exchange
# button too (the third of its buttons, 46% down), for a window that has not taken the focus.
press_exchange() {
  if [ "$2" -gt 1 ]; then
    eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null)"
    if [ -n "${WIDTH:-}" ]; then
      xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT * 46 / 100)) click 1 2>/dev/null
      return
    fi
  fi
  keys "$1" alt+e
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
menu=$(snap main-menu "Kelm Fare" 120 | tail -n 1)
if [ -n "$menu" ]; then
  # The keys again when the first press came before the window took the focus.
  before=$(visible)
  exch=""
  for try in 1 2 3; do
    press_exchange "$menu" "$try"
    exch=$(snap exchange "Kelm Exchange" 40 | tail -n 1)
    [ -n "$exch" ] && break
  done
  [ -n "$exch" ] || echo "screens: FAILED exchange no window Kelm Exchange appeared" >&2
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
menu=$(snap main-menu-nobooking "Kelm Fare" 120 | tail -n 1)
if [ -n "$menu" ]; then
  before=$(visible)
  box=""
  for try in 1 2 3; do
    press_exchange "$menu" "$try"
    box=$(snap message-box "Error found" 40 | tail -n 1)
    [ -n "$box" ] && break
  done
  [ -n "$box" ] || echo "screens: FAILED message-box no window Error found appeared" >&2
fi
wineserver -k 2>/dev/null
sed 's/^/screens: program: /' "$RUN/out.txt" | head -20
rm -rf "$RUN"
