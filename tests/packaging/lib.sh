# Helpers for the shell tests in this folder: checks that count failures, a
# scratch directory, and running logweed with a pinned clock. Sourced by
# the tests; CTest runs each test script with bash.
set -euo pipefail
# logweed uses no LOGWEED.CFG that its group may write: the files the tests
# copy are made as a sysop makes them, whatever the caller's umask.
umask 022

# shellcheck source=../support/pinned_clock.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/pinned_clock.sh"

failures=0
checks=0

# check DESCRIPTION COMMAND...: runs the command and counts a failure,
# printing the description, when it does not succeed.
check() {
  local what=$1
  shift
  checks=$((checks + 1))
  if ! "$@"; then
    echo "FAILED: $what"
    failures=$((failures + 1))
  fi
}

# check_eq DESCRIPTION EXPECTED ACTUAL
check_eq() {
  checks=$((checks + 1))
  if [ "$2" != "$3" ]; then
    echo "FAILED: $1"
    echo "  expected: $2"
    echo "  actual:   $3"
    failures=$((failures + 1))
  fi
}

# Ends the test: exit status 1 when any check failed.
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$(basename "$0"): $failures of $checks checks failed"
    exit 1
  fi
  echo "$(basename "$0"): all $checks checks passed"
}

# A missing tool fails the test: scripts/deps.sh installs every one.
require_tool() {
  command -v "$1" >/dev/null || { echo "FAIL: $1 is not installed (scripts/deps.sh installs it)"; exit 1; }
}

# shellcheck source=../support/scratch.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/scratch.sh"
trap remove_scratch EXIT

# run_logweed DIR WHEN ARGS...: runs $LOGWEED in DIR with the clock frozen
# at WHEN, PATH = DIR/bin and the system's directories, no terminal.
# Sets rc, and leaves standard output and error in $scratch/out, /err.
run_logweed() {
  local dir=$1 when=$2
  shift 2
  # libfaketime is preloaded ahead of a sanitized binary's runtime.
  local asan="verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
  pinned_clock "$when"
  set +e
  (cd "$dir" && env -i PATH="$dir/bin:/usr/bin:/bin" TZ=Europe/Berlin "${clock_env[@]}" \
     ASAN_OPTIONS="$asan" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
     "$LOGWEED" "$@" </dev/null >"$scratch/out" 2>"$scratch/err")
  rc=$?
  set -e
}
