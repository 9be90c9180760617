#!/usr/bin/env bash
# The frameless main window under a real window manager (openbox on its own X server),
# resized with the mouse as a user does it: a press on an edge or a corner, a drag, a
# release; the window's geometry must follow. Usage: resize_frame.sh PROGRAM
set -euo pipefail
program=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

source "$(dirname "$0")/../support/x_session.sh"
x_session_start "$program"

"$work/bin/quillmoor" >"$work/out.log" 2>&1 &
pids+=($!)
x_session_find_main_window
[[ -n "$win" ]] || { cat "$work/out.log" >&2; fail "no main window"; }

# x y width height of the window on the screen.
geometry() {
  xdotool getwindowgeometry --shell "$win" | awk -F= '/^(X|Y|WIDTH|HEIGHT)=/ {printf "%s ", $2}'
}
# Waits until the geometry differs from $1 and has settled; prints it.
changed() {
  local now last
  for _ in $(seq 1 100); do
    now=$(geometry)
    [[ "$now" != "$1" ]] && break
    sleep 0.1
  done
  for _ in $(seq 1 20); do
    sleep 0.3
    last=$now
    now=$(geometry)
    [[ "$now" == "$last" ]] && break
  done
  echo "$now"
}
# Presses at (x, y), drags by (dx, dy) in steps, releases. The window manager takes over
# the drag once the program has seen the press, so the first steps may come before it
# follows: the checks below ask for the direction and the anchor, not the exact amount.
drag() {
  local x=$1 y=$2 dx=$3 dy=$4
  xdotool mousemove "$x" "$y"
  sleep 0.3
  xdotool mousedown 1
  sleep 0.5
  for i in $(seq 1 10); do
    xdotool mousemove "$((x + dx * i / 10))" "$((y + dy * i / 10))"
    sleep 0.15
  done
  sleep 0.5
  xdotool mouseup 1
}

# The window opens maximised (also for the window manager, and without a taskbar button);
# a double click on its caption bar gives it its normal size.
for _ in $(seq 1 100); do
  xprop -id "$win" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ && break
  sleep 0.1
done
# The manager marks the window maximised as it maps it; a click goes to it once it can be
# seen and the program has drawn it.
for _ in $(seq 1 50); do
  xwininfo -id "$win" 2>/dev/null | grep -q IsViewable && break
  sleep 0.1
done
sleep 1
states=$(xprop -id "$win" _NET_WM_STATE)
for s in MAXIMIZED_VERT MAXIMIZED_HORZ SKIP_TASKBAR; do
  [[ "$states" == *_NET_WM_STATE_$s* ]] || fail "not $s at start: $states"
done
read -r x y w h <<<"$(geometry)"
# On a loaded machine the program may not have taken in the window manager's maximised
# state yet when the first double click comes; it then takes the press for the start of a
# move. A user clicks again; so does the test, at most three times.
for _ in 1 2 3; do
  xdotool mousemove "$((x + w / 2))" "$((y + 10))" click --repeat 2 --delay 80 1
  read -r x y w h <<<"$(changed "$x $y $w $h ")"
  ((w < 1200)) && break
  sleep 1
done
((w < 1200)) || fail "the window stayed maximised ($x $y $w $h); $(xprop -id "$win" _NET_WM_STATE);" \
  "windows on top: $(xwininfo -root -children | grep -E '^ +0x' | grep -v 'has no name' | tail -5)"
# Away from the screen's edges, so every edge can be gripped.
xdotool windowmove "$win" 100 100
read -r x y w h <<<"$(changed "$x $y $w $h ")"
[[ -n "${SHOTS:-}" ]] && import -window root "$SHOTS/resize-before.png"

# The right edge: wider, same height and place.
drag "$((x + w - 2))" "$((y + h / 2))" 80 0
read -r x2 y2 w2 h2 <<<"$(changed "$x $y $w $h ")"
((w2 > w + 20 && w2 <= w + 100 && h2 == h && x2 == x && y2 == y)) || fail "right edge: $x $y $w $h -> $x2 $y2 $w2 $h2"
x=$x2 y=$y2 w=$w2 h=$h2

# The bottom-right corner: wider and taller.
drag "$((x + w - 2))" "$((y + h - 2))" 60 50
read -r x2 y2 w2 h2 <<<"$(changed "$x $y $w $h ")"
((w2 > w && h2 > h && x2 == x && y2 == y)) || fail "bottom-right corner: $x $y $w $h -> $x2 $y2 $w2 $h2"
x=$x2 y=$y2 w=$w2 h=$h2

# The top-left corner: the window grows up and to the left, its far corner stays.
drag "$((x + 1))" "$((y + 1))" -50 -40
read -r x2 y2 w2 h2 <<<"$(changed "$x $y $w $h ")"
((x2 < x && y2 < y && w2 > w && h2 > h && x2 + w2 == x + w && y2 + h2 == y + h)) ||
  fail "top-left corner: $x $y $w $h -> $x2 $y2 $w2 $h2"
x=$x2 y=$y2 w=$w2 h=$h2

# A press inside the window resizes nothing.
drag "$((x + w / 2))" "$((y + h / 2))" 40 40
sleep 1
[[ "$(geometry)" == "$x $y $w $h " ]] || fail "a drag inside the window changed it: $(geometry)"
[[ -n "${SHOTS:-}" ]] && import -window root "$SHOTS/resize-after.png"
echo "PASS"
