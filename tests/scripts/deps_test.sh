#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The packages `make run` installs hold nothing that only the tests use, and those of `make test`
# hold everything the tests use. What the tests use is found from the files themselves: the tools
# they start and the libraries CMake found for them, each traced to the Debian package owning it.
#   deps_test.sh DEPS_SCRIPT CMAKE_CACHE CACHE_VARIABLE... -- TOOL...
set -uo pipefail
deps=$1 cache=$2
shift 2
vars=() tools=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do vars+=("$1"); shift; done
[ $# -gt 0 ] && shift
tools=("$@")

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

mapfile -t run < <(bash "$deps" list run)
mapfile -t test_only < <(bash "$deps" list test-only)
[ ${#run[@]} -gt 0 ] && [ ${#test_only[@]} -gt 0 ] || { echo "FAIL: $deps listed no packages"; exit 1; }

# A set's packages and what each depends on directly, so a package that arrives through a
# metapackage (import through imagemagick) counts as installed by it.
with_depends() {
  local p
  for p in "$@"; do
    echo "$p"
    dpkg-query -W -f='${Pre-Depends}, ${Depends}\n' "$p" 2>/dev/null |
      tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/:any//; s/[[:space:]]//g' | grep -v '^$'
  done | sort -u
}
run_closure=$(with_depends "${run[@]}")
test_closure=$(with_depends "${run[@]}" "${test_only[@]}")

for p in "${run[@]}"; do
  printf '%s\n' "${test_only[@]}" | grep -qxF "$p" && fail "$p is in both the run and the test-only list"
done

used=()
for v in "${vars[@]}"; do
  # Absent: that part of the build (the benchmarks) is not configured.
  grep -q "^$v:" "$cache" || { echo "not configured: $v"; continue; }
  value=$(sed -n "s/^$v:[A-Z]*=//p" "$cache")
  [ -n "$value" ] && [ -e "$value" ] || { fail "CMake cache has no existing path for $v ('$value')"; continue; }
  used+=("$value")
done
for t in "${tools[@]}"; do
  path=$(command -v "$t") || { fail "the tests run $t, which is not installed"; continue; }
  used+=("$path")
done

for path in "${used[@]}"; do
  real=$(readlink -f "$path")
  # Every package that owns it, without its architecture: a directory can have several
  # (GTest's CMake files: libgtest-dev and libgmock-dev), listed in an order that follows where
  # dpkg's file lists lie on disk, so it changes as they are rewritten and written back.
  mapfile -t owners < <(dpkg-query -S "$real" 2>/dev/null | grep -v '^diversion ' |
    sed -n 's|: /.*$||p' | tr ',' '\n' | sed -E 's/^[[:space:]]+//; s/:[^:]*$//' | sort -u)
  [ ${#owners[@]} -gt 0 ] || { fail "no package owns $real"; continue; }
  in_run=() in_test=()
  for owner in "${owners[@]}"; do
    grep -qxF "$owner" <<<"$run_closure" && in_run+=("$owner")
    grep -qxF "$owner" <<<"$test_closure" && in_test+=("$owner")
  done
  [ ${#in_run[@]} -eq 0 ] || fail "make run installs ${in_run[*]}, which only the tests use (for $path)"
  [ ${#in_test[@]} -gt 0 ] || { fail "make test installs none of ${owners[*]}, which the tests use (for $path)"; continue; }
  echo "ok: $path is in ${in_test[*]}"
done

[ $failures -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "the run set (${#run[@]} packages) holds none of the ${#used[@]} files only the tests use"
