# Sourced by the shell tests that run the program: pins its clock as every
# other test does, by preloading libfaketime, whose path CMake passes in
# LOGWEED_LIBFAKETIME; FAKETIME_DONT_FAKE_MONOTONIC=1 keeps timers working.
# No faketime wrapper: it would sit between the test and the program, and
# a signal would reach only the wrapper.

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
