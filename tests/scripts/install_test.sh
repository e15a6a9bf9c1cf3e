#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# `sudo make install` in a user's fresh checkout, then that user's `make run` and a package built
# in the tree, then `make uninstall`: the tree stays the user's, the window opens, and nothing is
# left behind, not even a directory, while what was there before stays.
# A throwaway user owns a copy of the sources; the install goes into a DESTDIR.
#   install_test.sh SOURCE_DIR
set -uo pipefail
src=$1
# It runs alone (RUN_SERIAL), so it may use the machine, within reason.
jobs=$(nproc)
[ "$jobs" -le 4 ] || jobs=4
[ "$(id -u)" -eq 0 ] || { echo "needs root: it makes a user of its own"; exit 77; }

user=brisvane-install-$$
work=$(mktemp -d)
xvfb_pid="" run_pid=""
cleanup() {
  [ -z "$run_pid" ] || kill -- "-$run_pid" 2>/dev/null
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  # The user goes once the last of its processes has ended.
  for _ in $(seq 50); do [ -n "$(ps -u "$user" -o pid= 2>/dev/null)" ] || break; sleep 0.2; done
  userdel "$user" 2>/dev/null || userdel --force "$user"
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user" || exit 1
chmod 755 "$work"
tree=$work/brisvane root=$work/root runtime=$work/runtime
mkdir "$tree" "$root" "$runtime"
# The sources as a checkout has them: no build trees, no repository.
tar -C "$src" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$tree" -xf - || exit 1
chown -R "$user:" "$tree" "$runtime"
chmod 700 "$runtime"
# What a system has before: some of the directories the install uses, one of them empty. They stay.
# Not the package's /usr: the package built below must not change what make uninstall removes.
prefix=/usr/local
mkdir -p "$root$prefix/share/applications" "$root$prefix/share/icons/hicolor/48x48/apps"
touch "$root$prefix/share/icons/hicolor/48x48/apps/other.png"
before=$(find "$root" | sort)

# As sudo runs it: root, with SUDO_USER naming the user.
echo "== sudo make install"
if ! env SUDO_USER="$user" make -C "$tree" install PREFIX="$prefix" DESTDIR="$root" JOBS="$jobs" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  fail "make install failed"
fi
root_owned=$(find "$tree" ! -user "$user" | head -n 5)
[ -z "$root_owned" ] || fail "make install left files the user does not own, e.g.: $root_owned"

# Configured as make run configures a fresh tree: nothing that only the tests use is looked for.
for v in GTest_DIR rapidcheck_DIR benchmark_DIR X11_X11_LIB DESKTOP_FILE_VALIDATE APPSTREAMCLI; do
  ! grep -q "^$v:" "$tree/build/CMakeCache.txt" || fail "the program's own build looked for $v, which only the tests use"
done

for f in bin/brisvane share/man/man1/brisvane.1.gz share/doc/brisvane/copyright \
  share/doc/brisvane/changelog.gz share/applications/org.brisvane.Brisvane.desktop; do
  [ -f "$root$prefix/$f" ] || fail "make install did not install $prefix/$f"
done
file -b "$root$prefix/bin/brisvane" | grep -q ', stripped' ||
  fail "the installed program is not stripped: $(file -b "$root$prefix/bin/brisvane")"

# The user's own make run afterwards: it builds in the same tree and shows the window.
echo "== make run, as $user"
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=:$(cat "$work/display")
setsid runuser -u "$user" -- env DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$runtime" \
  make -C "$tree" run JOBS="$jobs" >"$work/run.log" 2>&1 &
run_pid=$!
shown=""
for _ in $(seq 400); do
  if DISPLAY=$display xdotool search --onlyvisible --name Brisvane >/dev/null 2>&1; then shown=1; break; fi
  kill -0 "$run_pid" 2>/dev/null || break
  sleep 0.3
done
if [ -z "$shown" ]; then
  cat "$work/run.log"
  fail "make run as $user showed no window"
fi
kill -- "-$run_pid" 2>/dev/null
wait "$run_pid" 2>/dev/null
run_pid=""

# A package built in the same tree, as make package or the package tests do.
echo "== a package, as $user"
mkdir "$work/package" && chown "$user:" "$work/package"
runuser -u "$user" -- cpack -G DEB --config "$tree/build/CPackConfig.cmake" -B "$work/package" >"$work/package.log" 2>&1 ||
  { cat "$work/package.log"; fail "the package did not build"; }

echo "== make uninstall"
make -C "$tree" uninstall DESTDIR="$root" >"$work/uninstall.log" 2>&1 || { cat "$work/uninstall.log"; fail "make uninstall failed"; }
left=$(comm -13 <(echo "$before") <(find "$root" | sort) | head -n 5)
[ -z "$left" ] || fail "make uninstall left what was not there before, e.g.: $left"
gone=$(comm -23 <(echo "$before") <(find "$root" | sort) | head -n 5)
[ -z "$gone" ] || fail "make uninstall removed what was there before, e.g.: $gone"

[ $failures -eq 0 ] || exit 1
echo "installed as root, built and run as $user, uninstalled"
