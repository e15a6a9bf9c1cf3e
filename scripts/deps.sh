#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages Brisvane needs; does nothing when all are there.
#   deps.sh run        what building and running the program needs (make run, make install)
#   deps.sh test       that, and what the tests, benchmarks and packaging need (make test)
#   deps.sh cross-arm64, cross-s390x
#                      Debian's cross toolchain and qemu-user, for make cross-arm64 and make
#                      cross-s390x; arm64's libraries too (multiarch)
#   deps.sh debian13   mmdebstrap, for make test-debian13 (the suite in a Debian 13 root of its own)
#   deps.sh sysroot-s390x DIR
#                      s390x's libraries unpacked into DIR, a root of their own
#   deps.sh list SET   prints the packages of a set (run, test-only, test, cross-arm64,
#                      cross-s390x or debian13), one a line
set -euo pipefail

# Building and running the program.
RUN_PACKAGES=(
  build-essential cmake make pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev   # the widgets the program stands on; uic and moc
  qt6-wayland                                 # a native window in a Wayland session
  fonts-dejavu-core                           # a sans font where the desktop has none
  librsvg2-bin                                # the PNG icons, drawn from the SVG at build time
)

# Only the tests, the benchmarks and the package need these.
TEST_PACKAGES=(
  libgtest-dev libbenchmark-dev               # tests and benchmarks
  qt6-base-private-dev                        # tests: pen and touch sent as the window system sends them
  librapidcheck-dev                           # random runs of user actions, shrunk when one fails
  xvfb xdotool imagemagick                    # end-to-end tests: a real X server, real input, screenshots
  x11-xserver-utils                           # end-to-end tests: two monitors on one X screen (xrandr)
  xsettingsd                                  # end-to-end tests: a desktop's DPI changed at run time
  libx11-dev                                  # end-to-end tests: asking the window to close
  libxtst-dev                                 # input to pixel in real windows: pointer input through XTEST
  weston                                      # a headless Wayland compositor for the Wayland test
  sway grim                                   # Wayland at fractional scales: a headless compositor, its output captured
  at-spi2-core dbus-daemon                    # the accessibility bus the screen-reader test walks
  dpkg-dev file                               # make package: the .deb's dependencies read off the binary
  lintian                                     # the package test: Debian's checks of the .deb
  passwd                                      # the install test: a user of its own (useradd)
  desktop-file-utils appstream                # tests: the desktop entry and AppStream validators
)

# Cross builds. The target's libraries are the multiarch packages of its architecture, at the
# same versions as the build machine's own (apt upgrades those to match where they differ);
# the programs run at build time (moc, uic, rcc, rsvg-convert) stay the build machine's.
CROSS_ARM64_PACKAGES=(
  crossbuild-essential-arm64 qemu-user-static cmake make pkg-config
  librsvg2-bin fonts-dejavu-core
  libc6:arm64                                 # its loader runs the tests under qemu
  qt6-base-dev:arm64 libgl-dev:arm64
  libgtest-dev:arm64 librapidcheck-dev:arm64
  qt6-base-private-dev:arm64                  # the pen and touch tests
  libx11-dev:arm64 libxtst-dev:arm64          # the tests' shared display helpers link them
  dpkg-dev file lintian                       # the arm64 .deb and its checks
)
# s390x: Debian 12's security updates no longer cover s390x, so its C library (and Qt with it)
# cannot be installed beside the build machine's updated one. Its packages are unpacked into a
# root of their own instead (sysroot-s390x), fetched by apt with lists and state of that root's.
CROSS_S390X_PACKAGES=(
  crossbuild-essential-s390x qemu-user-static cmake make pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev   # Qt's moc, uic and rcc, the build machine's own
  librsvg2-bin
)
SYSROOT_S390X_PACKAGES=(
  qt6-base-dev libgl-dev libqt6svg6 fonts-dejavu-core
  libgtest-dev librapidcheck-dev libx11-dev libxtst-dev
  qt6-base-private-dev
)

# make test-debian13: the tool that makes the root; the root's own packages are the test set above.
DEBIAN13_PACKAGES=(mmdebstrap)

# How long to wait for another apt or dpkg run (an unattended upgrade, a software centre) to end.
LOCK_WAIT_S=${BRISVANE_LOCK_WAIT_S:-600}

usage() {
  echo "usage: $0 run|test|cross-arm64|cross-s390x|debian13|sysroot-s390x DIR|list run|test-only|test|cross-arm64|cross-s390x|debian13" >&2
  exit 2
}

# The packages of ARCH and all they depend on, unpacked into ROOT; nothing of the machine's own
# changes. Done again only when the list changes.
sysroot() {
  local arch=$1 root=$2 want deb link target
  shift 2
  want="$arch $*"
  [ "$(cat "$root/.packages" 2>/dev/null)" != "$want" ] || exit 0
  echo "Unpacking $arch packages into $root: $*"
  rm -rf "$root"
  mkdir -p "$root/var/lib/dpkg" "$root/var/lib/apt/lists/partial" "$root/var/cache/apt/archives/partial"
  : >"$root/var/lib/dpkg/status"
  local apt=(apt-get -q -o "APT::Architecture=$arch" -o "APT::Architectures::=$arch"
    -o "Dir::State=$root/var/lib/apt" -o "Dir::State::status=$root/var/lib/dpkg/status"
    -o "Dir::Cache=$root/var/cache/apt" -o Debug::NoLocking=1)
  # apt's downloads run as _apt, who may not write here.
  [ "$(id -u)" -ne 0 ] || apt+=(-o APT::Sandbox::User=root)
  "${apt[@]}" update >/dev/null
  "${apt[@]}" install -y --no-install-recommends --download-only "$@" >/dev/null
  for deb in "$root"/var/cache/apt/archives/*.deb; do dpkg-deb -x "$deb" "$root"; done
  # Links that name an absolute path point into the root, not at the machine's own files.
  find "$root" -type l -lname '/*' -print0 | while IFS= read -r -d '' link; do
    target=$(readlink "$link")
    ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$root$target")" "$link"
  done
  echo "$want" >"$root/.packages"
  exit 0
}

case "${1:-}" in
  run) wanted=("${RUN_PACKAGES[@]}") ;;
  test) wanted=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  cross-arm64) wanted=("${CROSS_ARM64_PACKAGES[@]}") ;;
  cross-s390x) wanted=("${CROSS_S390X_PACKAGES[@]}") ;;
  debian13) wanted=("${DEBIAN13_PACKAGES[@]}") ;;
  sysroot-s390x) [ -n "${2:-}" ] || usage; sysroot s390x "$2" "${SYSROOT_S390X_PACKAGES[@]}" ;;
  list)
    case "${2:-}" in
      run) printf '%s\n' "${RUN_PACKAGES[@]}" ;;
      test-only) printf '%s\n' "${TEST_PACKAGES[@]}" ;;
      test) printf '%s\n' "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}" ;;
      cross-arm64) printf '%s\n' "${CROSS_ARM64_PACKAGES[@]}" ;;
      cross-s390x) printf '%s\n' "${CROSS_S390X_PACKAGES[@]}" ;;
      debian13) printf '%s\n' "${DEBIAN13_PACKAGES[@]}" ;;
      *) usage ;;
    esac
    exit 0 ;;
  *) usage ;;
esac

# Present means unpacked and configured: installed, or waiting only for triggers to run.
missing=()
for p in "${wanted[@]}"; do
  state=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)
  case "${state:1:1}" in
    i | t | W) ;;
    *) missing+=("$p") ;;
  esac
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
lock=(-o "DPkg::Lock::Timeout=$LOCK_WAIT_S")

gave_up() {
  echo "Another apt or dpkg run still holds the package lock after ${LOCK_WAIT_S} s; run this again when it has finished." >&2
  exit 1
}

# Runs apt-get with its output shown; a lock still held when apt's own wait ends stops the script.
run_apt() {
  local log status
  log=$(mktemp)
  set +e
  "${sudo[@]}" apt-get -q "${lock[@]}" "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  set -e
  [ "$status" -eq 0 ] || ! grep -Eq 'Could not get lock|Unable to acquire the dpkg' "$log" || status=75
  rm -f "$log"
  return "$status"
}

# apt waits for the dpkg lock itself, but not for the package lists' lock: that is waited for here.
update() {
  local deadline=$((SECONDS + LOCK_WAIT_S)) status
  while :; do
    status=0
    run_apt update || status=$?
    [ "$status" -eq 75 ] || return "$status"
    [ $SECONDS -lt $deadline ] || gave_up
    echo "Waiting for another apt or dpkg run to finish (up to ${LOCK_WAIT_S} s)..." >&2
    sleep 5
  done
}

apt_install() {
  local status=0
  run_apt install -y --no-install-recommends "${missing[@]}" || status=$?
  [ "$status" -ne 75 ] || gave_up
  return "$status"
}

# A foreign architecture a set names is added first; its package lists are fetched with it.
new_arch=""
for arch in $(printf '%s\n' "${missing[@]}" | sed -n 's/^[^:]*:\(.*\)$/\1/p' | sort -u); do
  if ! dpkg --print-foreign-architectures | grep -Fxq "$arch"; then
    "${sudo[@]}" dpkg --add-architecture "$arch"
    new_arch=1
  fi
done

# Lists fetched once are used as they are; a package they do not know yet sends apt to fetch them again.
if [ -n "$new_arch" ] || ! compgen -G '/var/lib/apt/lists/*_Packages*' >/dev/null; then update; fi
if ! apt_install; then
  update
  apt_install || {
    echo "Could not install: ${missing[*]}" >&2
    exit 1
  }
fi
# Marked as installed for something else, as build dependencies are: `apt autoremove` takes them
# (and what they brought) away again once nothing that was installed by hand needs them.
"${sudo[@]}" apt-mark auto "${missing[@]}" >/dev/null
