#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the window, or says in one line how to when there is no display.
set -eu
exe="$1"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set); to run without one: Xvfb :99 & DISPLAY=:99 $exe" >&2
  exit 1
fi
exec "$exe"
