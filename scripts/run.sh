#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the window, or says in one line how to when there is no display.
set -eu
exe="$1"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  run="xvfb-run -a $exe"
  if ! command -v xvfb-run >/dev/null; then
    sudo="sudo "
    [ "$EUID" -ne 0 ] || sudo=""
    run="${sudo}apt-get install xvfb && $run"
  fi
  echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set): Brisvane needs a desktop session. To run it in a virtual X server anyway: $run" >&2
  # Status 0: everything make was asked to do (install, build) worked, and this line says what
  # is left; a failure here would have make add an error line that reads as a failed build.
  exit 0
fi
exec "$exe"
