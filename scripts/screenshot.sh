#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws a small demo in the real program on a private X server and saves the window to
# docs/screenshot.png. Usage: scripts/screenshot.sh [path/to/brisvane]  (default build/app/brisvane)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
exe="${1:-$root/build/app/brisvane}"
out="$root/docs/screenshot.png"

for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "$tool is missing; scripts/deps.sh installs it" >&2; exit 1; }
done
[ -x "$exe" ] || { echo "no program at $exe; build it first (make build)" >&2; exit 1; }

tmp="$(mktemp -d)"
xvfb_pid="" app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# A display of its own, never the desktop's: -displayfd picks a free number.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' <"$tmp/display")"
unset WAYLAND_DISPLAY QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE

QT_QPA_PLATFORM=xcb "$exe" >"$tmp/program.log" 2>&1 &
app_pid=$!
win="$(timeout 20 xdotool search --sync --onlyvisible --name Brisvane | head -n 1)" || true
[ -n "$win" ] || { echo "the program showed no window:" >&2; cat "$tmp/program.log" >&2; exit 1; }
xdotool windowfocus --sync "$win"
eval "$(xdotool getwindowgeometry --shell "$win")"  # X, Y: where the window sits on the screen

# The toolkit merges pointer moves that queue up, so each step gets a moment to land.
at() { xdotool mousemove $((X + $1)) $((Y + $2)); sleep 0.05; }
click() { at "$1" "$2"; xdotool click 1; sleep 0.15; }

# A circle: a plain click for the centre, then Alt+click on the rim.
click 260 300
xdotool keydown alt; click 260 150; xdotool keyup alt

# A polyline: a plain click, then Ctrl+clicks, each drawing back to the one before.
click 470 110
xdotool keydown ctrl
click 640 230; click 520 400; click 700 500; click 780 300
xdotool keyup ctrl

# A free-hand squiggle: a wave drawn in one drag.
wave() { awk -v i="$1" 'BEGIN { printf "%d %d", 840 + i * 4, 300 + 110 * sin(i / 4.0) }'; }
at $(wave 0)
xdotool mousedown 1
for i in $(seq 1 45); do at $(wave "$i"); done
xdotool mouseup 1
sleep 0.5

mkdir -p "$(dirname "$out")"
import -silent -window "$win" "png:$out"
echo "wrote $out"
