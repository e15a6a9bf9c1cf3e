#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# make uninstall: removes what `make install` from this tree put in place, as its manifest lists
# it, and the directories it made once they are empty, under DESTDIR as the install was. A file the package manager owns (the .deb installed
# over a `make install` to /usr) is left to it.
set -euo pipefail
manifest="$1/installed_files.txt"
destdir=${DESTDIR:-}
if [ ! -f "$manifest" ]; then
  echo "Nothing to uninstall: $manifest is missing (make install writes it)." >&2
  exit 1
fi
while IFS= read -r f || [ -n "$f" ]; do
  [ -n "$f" ] || continue
  if [ -z "$destdir" ] && dpkg-query -S "$f" >/dev/null 2>&1; then
    echo "Left to the package manager: $f"
    continue
  fi
  rm -fv -- "$destdir$f"
done <"$manifest"
# Then the directories the install made, deepest first, where nothing else has come to live.
dirs="$1/install_directories.txt"
if [ -f "$dirs" ]; then
  while IFS= read -r d || [ -n "$d" ]; do
    [ -n "$d" ] && [ -d "$destdir$d" ] || continue
    [ -n "$(ls -A -- "$destdir$d")" ] || rmdir -v -- "$destdir$d"
  done <"$dirs"
fi
rm -f -- "$manifest" "$dirs" "$1/install_manifest.txt"
