#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# make install: builds what is to be installed as the user whose tree this is, then installs it.
# Through sudo that user is SUDO_USER: a build as root would leave root's files in their tree.
set -euo pipefail
build="$1" prefix="$2" jobs="$3"
cd "$(dirname "$0")/.."

builder=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  builder=${SUDO_USER:-}
  [ -n "$builder" ] && [ "$builder" != root ] || builder=$(stat -c %U .)
  if [ "$builder" = UNKNOWN ]; then
    echo "This tree belongs to user id $(stat -c %u .), which has no name here: build it as that user, or chown it, then install." >&2
    exit 1
  fi
fi

if [ "$builder" = "$(id -un)" ]; then
  make installable BUILD="$build" JOBS="$jobs"
else
  # Root installs missing packages itself; the user could not without a password.
  bash scripts/deps.sh run
  # An earlier install that built as root left files the user cannot overwrite: hand them back.
  if [ -d "$build" ] && [ -n "$(find "$build" ! -user "$builder" -print -quit)" ]; then
    echo "Giving $build back to $builder (an earlier build as root left files there)."
    chown -R "$builder:$(id -gn "$builder")" "$build"
  fi
  echo "Building as $builder."
  runuser -u "$builder" -- make installable BUILD="$build" JOBS="$jobs"
fi

cmake --install "$build" --prefix "$prefix" --strip
# The manifest is the tree's record for make uninstall; it belongs to the tree's user too.
[ "$builder" = "$(id -un)" ] || chown "$builder:$(id -gn "$builder")" "$build/install_manifest.txt"
