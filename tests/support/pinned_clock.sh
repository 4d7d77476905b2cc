# Sourced by the shell tests that run the program: its clock is pinned as
# in every other test, by preloading libfaketime, whose path CMake hands
# over in LOGWEED_LIBFAKETIME; FAKETIME_DONT_FAKE_MONOTONIC=1 keeps the
# timers working. No faketime launcher: it would stand between the test
# and the program, and a signal would reach the launcher alone.

# Fails the test at once when the library is not there.
require_pinned_clock() {
  [[ -r ${LOGWEED_LIBFAKETIME:-} ]] ||
    { echo "FAIL: no libfaketime at '${LOGWEED_LIBFAKETIME:-}' (scripts/deps.sh installs faketime)"; exit 1; }
}

# pinned_clock WHEN: the variables for env that freeze the clock at WHEN
# ("YYYY-MM-DD hh:mm:ss"), in the array clock_env.
pinned_clock() {
  clock_env=("LD_PRELOAD=$LOGWEED_LIBFAKETIME" "FAKETIME=$1" FAKETIME_DONT_FAKE_MONOTONIC=1)
}
