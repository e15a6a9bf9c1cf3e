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

# The directories there before, so that make uninstall removes only those this install makes:
# everything under the prefix, and those on the way to it.
root=${DESTDIR:-}
top=$(realpath -ms -- "$root$prefix")
before=$(mktemp)
trap 'rm -f "$before"' EXIT
{
  [ ! -d "$top" ] || find "$top" -type d
  d=$top
  while [ "$d" != / ]; do d=$(dirname "$d"); [ ! -d "$d" ] || echo "$d"; done
} >"$before"

# The record make uninstall reads. CMake's own manifest is not it: every run of CPack in this tree
# (make package, the package tests) writes that anew with the package's files.
record="$build/installed_files.txt"
dirs="$build/install_directories.txt"
earlier=""
# A second install over the first keeps the first one's record: it made those directories too.
[ ! -f "$record" ] || [ ! -f "$dirs" ] || earlier=$(cat "$dirs")
cmake --install "$build" --prefix "$prefix" --strip
cp -- "$build/install_manifest.txt" "$record"

# Deepest first, as make uninstall removes them; recorded without DESTDIR, as the manifest is.
while IFS= read -r f || [ -n "$f" ]; do
  [ -n "$f" ] || continue
  d=$(dirname "$(realpath -ms -- "$root$f")")
  while [ "$d" != / ] && ! grep -Fxq -- "$d" "$before"; do
    echo "${d#"$root"}"
    d=$(dirname "$d")
  done
done <"$record" | { [ -z "$earlier" ] || echo "$earlier"; cat; } | sort -ru >"$dirs"
# The records for make uninstall belong to the tree's user too.
[ "$builder" = "$(id -un)" ] || chown "$builder:$(id -gn "$builder")" "$build/install_manifest.txt" "$record" "$dirs"
