#!/usr/bin/env bash
# Installs the build into a temporary prefix (the layout `cmake --install` makes), checks
# what was installed, makes the tree read-only and starts the installed program from it:
# the skins and help texts must be found in the installed data folder, and the program's
# writable data must land in the user's folder, never in the installed tree (not even for
# root, who could write there). A copy with two shipped files removed must name exactly
# those as missing. Usage: installed_program.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
app=
cleanup() {
  [[ -n "$app" ]] && kill "$app" 2>/dev/null || true
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "cmake --install"; }

# What an installation holds.
data=$prefix/share/quillmoor
for f in bin/quillmoor share/applications/quillmoor.desktop share/icons/hicolor/scalable/apps/quillmoor.svg \
         share/quillmoor/{Option,Chrome,Energy_Blue,LiteMedia,Futurist_Blue}.skn \
         share/quillmoor/{Tech,License}.txt share/quillmoor/example.rtf; do
  [[ -f "$prefix/$f" ]] || fail "not installed: $f"
done
[[ -x "$prefix/bin/quillmoor" ]] || fail "the program is not executable"
# The theme's icons are real pictures of their size.
for size in 16 22 24 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/quillmoor.png
  [[ -f "$png" ]] || fail "no ${size}x${size} icon"
  python3 - "$png" "$size" <<'PY' || fail "$png is not a ${size}x${size} PNG"
import struct, sys
head = open(sys.argv[1], 'rb').read(24)
assert head[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
w, h = struct.unpack('>II', head[16:24])
assert w == h == int(sys.argv[2]), (w, h)
PY
done
# The desktop entry names the installed program and the types a browser takes.
entry=$prefix/share/applications/quillmoor.desktop
grep -qx "Exec=$prefix/bin/quillmoor %u" "$entry" || { cat "$entry" >&2; fail "Exec= does not name the installed program"; }
for line in "Name=Quillmoor" "Icon=quillmoor" "Categories=Network;WebBrowser;" \
            "MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;"; do
  grep -qxF "$line" "$entry" || fail "desktop entry lacks $line"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "desktop-file-validate"
fi

# Runs an installed tree read-only with a private home; waits until the main window's
# creation has made the "Screen" folder in the user's data folder.
run() {
  local tree=$1 home=$2
  mkdir -p "$home/run" "$home/empty"
  chmod 700 "$home/run"
  HOME=$home XDG_RUNTIME_DIR=$home/run XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
    XDG_DATA_DIRS=$home/empty QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 \
    QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu "$tree/bin/quillmoor" >"$home/out.log" 2>&1 &
  app=$!
  for _ in $(seq 1 600); do
    [[ -d "$home/data/Quillmoor/Screen" ]] && break
    kill -0 "$app" 2>/dev/null || { cat "$home/out.log" >&2; fail "the installed program ended"; }
    sleep 0.1
  done
  [[ -d "$home/data/Quillmoor/Screen" ]] || { cat "$home/out.log" >&2; fail "no Screen folder in the user's data folder"; }
  kill "$app"
  wait "$app" 2>/dev/null || true
  app=
}
listing() { (cd "$1" && find . -printf '%p %s %T@ %m\n' | sort); }

broken=$work/broken
cp -a "$prefix" "$broken"
rm "$broken/share/quillmoor/Chrome.skn" "$broken/share/quillmoor/License.txt"
chmod -R a-w "$prefix" "$broken"
before=$(listing "$prefix")

run "$prefix" "$work/home1"
if grep -q "is missing" "$work/home1/out.log"; then
  cat "$work/home1/out.log" >&2
  fail "the installed program did not find its files"
fi
[[ "$(listing "$prefix")" == "$before" ]] || fail "the program wrote into its installed tree"

run "$broken" "$work/home2"
missing=$(grep -o '"[^"]*" is missing' "$work/home2/out.log" | sort | tr '\n' ' ')
[[ "$missing" == '"Chrome.skn" is missing "License.txt" is missing ' ]] ||
  { cat "$work/home2/out.log" >&2; fail "missing files reported: $missing"; }
echo "PASS"
