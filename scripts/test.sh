#!/usr/bin/env bash
# Builds LOGWEED and runs every test: once in a normal build, once with
# AddressSanitizer and UndefinedBehaviorSanitizer, naming after each run
# the tests that skipped and why (scripts/skipped-tests.sh); then the lint
# (scripts/lint.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
jobs=${LOGWEED_JOBS:-$(nproc)}
# logweed uses no archiver or LOGWEED.CFG that its group may write: the
# stand-in archiver the build makes, and the files the tests make, must
# not be, whatever the caller's umask (002 for a Debian user with a group
# of their own).
umask 022

# The faketime wrapper leaves its semaphore and shared memory behind when it
# is killed (the kill tests do that); a later wrapper that is given the same
# process number then refuses to start ("sem_open: File exists"). What dead
# processes left goes before each test run.
clear_stale_faketime() {
  local f pid
  for f in /dev/shm/sem.faketime_sem_* /dev/shm/faketime_shm_*; do
    [ -e "$f" ] || continue
    pid=${f##*_}
    kill -0 "$pid" 2>/dev/null || rm -f "$f"
  done
}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOGWEED_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
clear_stale_faketime
ctest --test-dir build --output-on-failure -j "$jobs"
scripts/skipped-tests.sh build

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLOGWEED_SANITIZE=ON -DLOGWEED_WERROR=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
clear_stale_faketime
# faketime preloads itself before the sanitizer runtime; that order is harmless here.
ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
scripts/skipped-tests.sh build-sanitize

# The sources as .clang-format lays them out, and clean under .clang-tidy.
scripts/lint.sh
