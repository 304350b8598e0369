#!/bin/sh
# Takes the screenshots in docs/screenshots/ from a built tree, on a private
# Xvfb display: main.png, the main window as the program shows itself at
# start, then one PNG for each step of bin/velomir_screenshot (windows that
# need the program in a given state: popup_warn.png, license.png, about.png,
# settings.png).  Builds nothing.
# Usage: scripts/screenshot.sh [BUILD-DIR]        (default: build/)
# Needs xwd (x11-apps), xwininfo (x11-utils), convert (imagemagick), Xvfb.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = "--on-display" ]; then
  # Second stage, on the private display: $2 the bin folder, $3 the output folder.
  bin=$2
  out=$3
  "$bin/velomir_gui" &
  pid=$!
  # The main window, once mapped: its id and its place on the screen.
  win=""
  i=0
  while [ -z "$win" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then echo "screenshot: velomir_gui ended early" >&2; exit 1; fi
    [ $i -lt 300 ] || { echo "screenshot: the main window never appeared" >&2; kill "$pid"; exit 1; }
    id=$(xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "Velomir v.*/\1/p' | head -n 1)
    if [ -n "$id" ] && xwininfo -id "$id" | grep -q "IsViewable"; then win=$id; fi
    sleep 0.1
    i=$((i + 1))
  done
  sleep 1  # let the program draw its first frame
  crop=$(xwininfo -id "$win" | awk '
    /Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
    /^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF}
    END {printf "%dx%d+%d+%d", w, h, x, y}')
  tmp=$(mktemp)
  xwd -root -silent -out "$tmp"
  convert "xwd:$tmp" -crop "$crop" +repage "png:$out/main.png"
  rm -f "$tmp"
  echo "screenshot: $out/main.png"
  kill "$pid"
  wait "$pid" 2>/dev/null || true

  if [ -x "$bin/velomir_screenshot" ]; then
    "$bin/velomir_screenshot" "$out"
  else
    echo "screenshot: no $bin/velomir_screenshot; only main.png taken" >&2
  fi
  exit 0
fi

build=${1:-$root/build}
bin=$(cd "$build/bin" 2>/dev/null && pwd) || { echo "screenshot: no $build/bin; build first" >&2; exit 1; }
[ -x "$bin/velomir_gui" ] || { echo "screenshot: no $bin/velomir_gui; build first" >&2; exit 1; }
for tool in Xvfb xwd xwininfo convert; do
  command -v "$tool" >/dev/null 2>&1 || { echo "screenshot: $tool is missing (scripts/setup.sh --test installs it)" >&2; exit 1; }
done
out=$root/docs/screenshots
mkdir -p "$out"
# A screen a little larger than the window, which places itself on it.
VELOMIR_XVFB_SCREEN=${VELOMIR_XVFB_SCREEN:-1280x900x24} \
  exec "$root/tests/xvfb_run.sh" "$root/scripts/screenshot.sh" --on-display "$bin" "$out"
