# Shared by the scripts that drive the real program as a user under their own X server:
# a private copy of the program (it keeps its data beside itself when it can write there),
# private home and runtime folders, Xvfb with openbox, and clean-up of all of it on exit.
# Source it after `set -euo pipefail`, then call x_session_start PROGRAM; it sets `work`
# and `pids` (append what you start to pids, it is killed on exit).

x_session_cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}

x_session_start() {
  work=$(mktemp -d)
  pids=()
  trap x_session_cleanup EXIT
  mkdir -p "$work/bin" "$work/home" "$work/run"
  chmod 700 "$work/run"
  cp "$1" "$work/bin/quillmoor"
  export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
  export QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu QT_QPA_PLATFORM=xcb
  unset QT_QPA_PLATFORM_PLUGIN_PATH

  exec 3< <(exec Xvfb -displayfd 1 -screen 0 1280x900x24 -nolisten tcp 2>/dev/null)
  # This session's own server: the newest Xvfb may be another test's, started meanwhile.
  pids+=($!)
  local display
  read -r -u 3 display
  export DISPLAY=:$display
  openbox >/dev/null 2>&1 &
  pids+=($!)
}

# Sets `win` to the program's main window (wider than 600 pixels, so not the splash),
# waiting up to 30 s; empty when none came.
x_session_find_main_window() {
  win=
  for _ in $(seq 1 300); do
    win=$(xdotool search --onlyvisible --classname 'quillmoor' 2>/dev/null | while read -r id; do
      w=$(xdotool getwindowgeometry "$id" 2>/dev/null | awk '/Geometry/ {split($2, a, "x"); print a[1]}')
      [[ -n "$w" && "$w" -gt 600 ]] && echo "$id"
    done | head -1) || true
    [[ -n "$win" ]] && break
    sleep 0.1
  done
}
