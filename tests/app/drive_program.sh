#!/usr/bin/env bash
# Drives the real program under its own X server with a window manager, as a user:
# an address typed into the address box and sent with Enter, Ctrl+T, typing into the
# new tab, Ctrl+Tab and Ctrl+Shift+Tab, the find dialog and the exit question closed with
# keys (the keyboard comes back), Exit; then a second start opens the address typed last. Usage: drive_program.sh PROGRAM SOURCE_DIR
set -euo pipefail
program=$1
source=$2

source "$(dirname "$0")/../support/x_session.sh"
x_session_start "$program"

exec 4< <(exec python3 "$source/tests/servers/httpd.py" "$source/tests/components/browser/pages")
# The server's own process, not one found by name: tests running beside this one start
# servers with the same command line, and one left running holds the test's output open.
pids+=($!)
read -r -u 4 ready port
base="http://127.0.0.1:$port"

title() { xdotool getwindowname "$win" 2>/dev/null || true; }
wait_title() {
  for _ in $(seq 1 200); do
    [[ "$(title)" == "$1" || "$(title)" == "$1 — Quillmoor" ]] && return 0
    sleep 0.1
  done
  echo "FAIL: window title is '$(title)', expected '$1'" >&2
  exit 1
}
start() {
  "$work/bin/quillmoor" >"$work/out.log" 2>&1 &
  app=$!
  pids+=($app)
  # The main window, once the splash is gone: captioned "Quillmoor v5.10" or, on a
  # start that opens a page, by the page's title.
  x_session_find_main_window
  [[ -n "$win" ]] || { echo "FAIL: no main window" >&2; cat "$work/out.log" >&2; exit 1; }
  # No activation by hand: the program takes the keyboard when it starts.
  for _ in $(seq 1 200); do
    [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$win" ]] && break
    sleep 0.1
  done
  [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$win" ]] || { echo "FAIL: the window has no keyboard focus" >&2; exit 1; }
  sleep 0.5
}
quit() {
  # Close the window, then Yes in "Are you sure to Exit?".
  xdotool key alt+F4
  xdotool search --sync --onlyvisible --name 'Yes or No' >/dev/null 2>&1 || true
  sleep 0.5
  xdotool key Return
  for _ in $(seq 1 100); do
    kill -0 "$app" 2>/dev/null || return 0
    sleep 0.1
  done
  echo "FAIL: the program did not end" >&2
  exit 1
}

start
xdotool key --clearmodifiers ctrl+l
xdotool type --delay 20 "$base/a.html"
xdotool key Return
wait_title "Page A"
# The GPU is disabled here (QTWEBENGINE_CHROMIUM_FLAGS): pages are drawn in software and
# no OpenGL driver is loaded into the program.
if grep -qE "dri/|libLLVM|libGLX_mesa" "/proc/$app/maps"; then
  echo "FAIL: an OpenGL driver is loaded with the GPU disabled: $(grep -oE "[^ ]*(dri/|libLLVM|libGLX_mesa)[^ ]*" "/proc/$app/maps" | sort -u | xargs)" >&2
  exit 1
fi
# ... and what it set up for that stays its own: the engine's processes, started from it,
# do not inherit it.
for child in $(pgrep -P "$app"); do
  if tr '\0' '\n' < "/proc/$child/environ" | grep -q '^QT_XCB_GL_INTEGRATION='; then
    echo "FAIL: process $child ($(tr '\0' ' ' < "/proc/$child/cmdline" | cut -c1-60)) inherited QT_XCB_GL_INTEGRATION" >&2
    exit 1
  fi
done
# No taskbar button, also after the first page (its view makes a new native window).
xprop -id "$win" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR || {
  echo "FAIL: the window shows a taskbar button: $(xprop -id "$win" _NET_WM_STATE)" >&2
  exit 1
}
xdotool key --clearmodifiers ctrl+t
sleep 1
xdotool type --delay 20 "$base/c.html"
xdotool key Return
wait_title "Page C"
xdotool key --clearmodifiers ctrl+Tab
wait_title "Page A"
xdotool key --clearmodifiers ctrl+shift+Tab
wait_title "Page C"
[[ -n "${SHOTS:-}" ]] && import -window root "$SHOTS/drive-two-tabs.png"

# A dialog closed with the keyboard gives the keyboard back to the window: the window
# shows no taskbar button, and openbox would leave the focus with nobody.
focused_name() { xdotool getwindowname "$(xdotool getwindowfocus 2>/dev/null)" 2>/dev/null || true; }
wait_focus() {
  for _ in $(seq 1 200); do
    [[ "$(focused_name)" == $1* ]] && return 0
    sleep 0.1
  done
  echo "FAIL: the keyboard is with '$(focused_name)', expected '$1'" >&2
  exit 1
}
xdotool key --clearmodifiers ctrl+f
wait_focus "Find"
xdotool key Escape
wait_focus "Page C"
sleep 0.5
xdotool key --clearmodifiers ctrl+l
xdotool type --delay 20 "$base/b.html"
xdotool key Return
wait_title "Page B"
# "Are you sure to Exit?" answered No: the keys still reach the window.
xdotool key alt+F4
wait_focus "Yes or No"
xdotool key n
wait_focus "Page B"
xdotool key --clearmodifiers ctrl+l
xdotool type --delay 20 "$base/c.html"
xdotool key Return
wait_title "Page C"
quit

# The next start opens the address typed last, and takes the keyboard.
start
wait_title "Page C"
xdotool key --clearmodifiers ctrl+l
xdotool type --delay 20 "$base/a.html"
xdotool key Return
wait_title "Page A"
quit
echo "PASS"
