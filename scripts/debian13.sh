#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The suite on Debian 13 ("trixie"), in a root of its own made with mmdebstrap: Debian 13's compiler,
# Qt and tools, on this machine's kernel. Nothing of the machine's own changes: the root lives in
# DIR, and what a run mounts is mounted in a mount namespace of the run's own, unmounted when the
# run ends, however it ends.
#   debian13.sh root DIR               makes DIR/root with the packages of `deps.sh list test`;
#                                      again only when that list (or this script's extras) changed
#   debian13.sh run DIR CMD...         runs CMD in DIR/root as root, in /, with /proc, /sys, /dev,
#                                      /tmp and /run of its own, loopback as its only network and
#                                      its own process tree (whatever CMD leaves running ends with it)
#   debian13.sh test DIR SRC JOBS [LABELS]
#                                      a clean copy of the checkout SRC (its commit, with the
#                                      uncommitted changes to tracked files) in the root, then
#                                      `make test` there; with LABELS (a ctest -L expression) the
#                                      plain build and only those tests
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
SUITE=trixie
# Beyond the test set: what the suite uses that a Debian system has anyway.
EXTRA_PACKAGES=(git procps)

usage() {
  echo "usage: $0 root DIR | run DIR CMD... | test DIR SRC JOBS [LABELS]" >&2
  exit 2
}

[ "$(id -u)" -eq 0 ] || { echo "$0: needs root (mmdebstrap's root mode, the mounts of a run)" >&2; exit 1; }

packages() {
  { bash "$here/deps.sh" list test; printf '%s\n' "${EXTRA_PACKAGES[@]}"; } | sort -u
}

make_root() {
  local dir=$1 want new log start
  want="$SUITE $(packages | tr '\n' ' ')"
  [ "$(cat "$dir/root/.brisvane-packages" 2>/dev/null)" != "$want" ] || return 0
  command -v mmdebstrap >/dev/null || { echo "mmdebstrap is missing: bash scripts/deps.sh debian13" >&2; exit 1; }
  mkdir -p "$dir"
  new=$dir/root.new log=$dir/root.log
  rm -rf "$new"
  trap 'rm -rf "$new"' EXIT
  echo "Making a Debian 13 root in $dir/root (log: $log)"
  start=$SECONDS
  # Debian's own mirrors for the suite, its updates and its security updates: mmdebstrap's default.
  # What it mounts while it installs stays in a mount namespace of its own, however it ends.
  if ! unshare --mount --propagation private mmdebstrap --mode=root --variant=apt --verbose \
    --aptopt='Acquire::Retries "3"' \
    --include="$(packages | paste -sd, -)" \
    "$SUITE" "$new" </dev/null >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "mmdebstrap failed; its log: $log" >&2
    exit 1
  fi
  echo "$want" >"$new/.brisvane-packages"
  rm -rf "$dir/root"
  mv "$new" "$dir/root"
  trap - EXIT
  # apt says what each of its steps fetches; together they are the download.
  echo "Made the root in $((SECONDS - start)) s; downloaded $(sed -n 's/^Need to get \([0-9.,]*\) \([kMG]\)B.*/\1 \2/p' "$log" |
    awk '{ gsub(",", "", $1); f = $2 == "k" ? 1/1024 : $2 == "G" ? 1024 : 1; s += $1 * f } END { printf "%.0f MB", s }'),"\
" $(du -sh "$dir/root" | cut -f1) on disk"
}

# In the run's own namespaces (see run): the mounts, the command, and the mounts' removal.
inside() {
  local root=$1 status=0
  shift
  mounted=()
  umount_all() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
    mounted=()
  }
  trap umount_all EXIT
  mnt() { # mnt TARGET mount-args...
    local target=$1
    shift
    mount "$@" "$target"
    mounted+=("$target")
  }
  mount --make-rprivate /
  ip link set lo up
  mnt "$root/proc" -t proc proc
  mnt "$root/sys" -t sysfs -o ro sysfs
  mnt "$root/dev" -t tmpfs -o mode=755,nosuid tmpfs
  local node
  for node in null zero full random urandom tty; do
    touch "$root/dev/$node"
    mnt "$root/dev/$node" --bind "/dev/$node"
  done
  mkdir -p "$root/dev/pts" "$root/dev/shm"
  mnt "$root/dev/pts" -t devpts -o newinstance,ptmxmode=0666,mode=620,gid=5 devpts
  ln -s pts/ptmx "$root/dev/ptmx"
  ln -s /proc/self/fd "$root/dev/fd"
  mnt "$root/dev/shm" -t tmpfs -o mode=1777,nosuid,nodev tmpfs
  mnt "$root/tmp" -t tmpfs -o mode=1777,nosuid,nodev tmpfs
  mnt "$root/run" -t tmpfs -o mode=755,nosuid,nodev tmpfs
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" ${CI:+CI="$CI"} \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/sh -c 'cd / && exec "$@"' sh "$@" || status=$?
  exit "$status"
}

run_in() {
  local dir=$1
  shift
  [ -d "$dir/root/usr" ] || { echo "no root in $dir: $0 root $dir" >&2; exit 1; }
  # Its own mounts, processes and network. When the command ends the trap in inside unmounts; when
  # this script is interrupted or stopped it kills unshare, whose child, the namespace's first
  # process, the kernel then kills, and with it all that runs in the namespace.
  local pid status=0
  unshare --mount --pid --fork --net --kill-child -- bash "$0" _inside "$(cd "$dir/root" && pwd)" "$@" <&0 &
  pid=$!
  trap 'kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; exit 130' INT
  trap 'kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; exit 143' TERM HUP
  wait "$pid" || status=$?
  trap - INT TERM HUP
  return "$status"
}

copy_sources() {
  local src=$1 dest=$2
  rm -rf "$dest"
  git clone --quiet --depth 1 "file://$(cd "$src" && git rev-parse --show-toplevel)" "$dest"
  # The changes not yet committed go too, as `make test` in the checkout would see them.
  if ! git -C "$src" diff --quiet HEAD; then
    git -C "$src" diff --binary HEAD | git -C "$dest" apply --whitespace=nowarn
    echo "Sources: $(git -C "$src" rev-parse --short HEAD) with its uncommitted changes"
  else
    echo "Sources: $(git -C "$src" rev-parse --short HEAD)"
  fi
}

case "${1:-}" in
  root) [ $# -eq 2 ] || usage; make_root "$2" ;;
  run) [ $# -ge 3 ] || usage; dir=$2; shift 2; run_in "$dir" "$@" ;;
  _inside) shift; inside "$@" ;;
  test)
    [ $# -ge 4 ] || usage
    dir=$2 src=$3 jobs=$4 labels=${5:-}
    start=$SECONDS
    make_root "$dir"
    copy_sources "$src" "$dir/root/brisvane"
    if [ -n "$labels" ]; then
      cmd="make build JOBS=$jobs && ctest --test-dir build --output-on-failure -j $jobs -L '$labels'"
    else
      cmd="make test JOBS=$jobs"
    fi
    echo "Root and sources ready in $((SECONDS - start)) s"
    # Ends with CTest's summary; its status is the run's.
    run_in "$dir" sh -c "cd /brisvane && . /etc/os-release && echo \"On \$PRETTY_NAME, Qt \$(dpkg-query -W -f '\${Version}' libqt6core6t64 2>/dev/null)\" && $cmd" ;;
  *) usage ;;
esac
