#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for
# SECONDS seconds (default 20), side by side, one per core. Fails when any
# target finds a crash, a sanitizer error or a broken invariant; the input
# that did it is kept in build-fuzz/artifacts/.
#
#   scripts/fuzz.sh [SECONDS]
#
# The seed corpora are fuzz/corpus/<target>/ (never written to) and, for
# the date scanners and the line reader, the real logs of the tests
# (tests/data/real-logs). What a run learns stays in build-fuzz/corpus/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
targets=(date_scan config masks dbridge_prm text_io dry_run save_date kept_copy)
# Longest input per target: lines and configuration files are short; the
# line reader gets room for a few lines across its buffer's edge.
declare -A max_len=([date_scan]=8192 [config]=4096 [masks]=8192 [dbridge_prm]=8192 [text_io]=16384 [dry_run]=16384 [save_date]=16384 [kept_copy]=16384)

if ! command -v clang++ >/dev/null; then
  scripts/deps.sh fuzz
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLOGWEED_FUZZ=ON -DLOGWEED_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "${LOGWEED_JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}"

real_logs=tests/data/real-logs
mkdir -p build-fuzz/artifacts
jobs=${LOGWEED_JOBS:-$(nproc)}
pids=()
names=()
for t in "${targets[@]}"; do
  work=build-fuzz/corpus/$t
  mkdir -p "$work"
  seeds=(fuzz/corpus/"$t")
  if [[ $t == date_scan || $t == text_io || $t == save_date ]]; then
    seeds+=("$real_logs"/BK "$real_logs"/FD "$real_logs"/TS)
  fi
  while (( $(jobs -rp | wc -l) >= jobs )); do sleep 1; done
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    build-fuzz/fuzz/fuzz_"$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len="${max_len[$t]}" \
      -artifact_prefix=build-fuzz/artifacts/"$t"- -print_final_stats=1 \
      "$work" "${seeds[@]}" >build-fuzz/fuzz_"$t".log 2>&1 &
  pids+=($!)
  names+=("$t")
done

failed=0
for i in "${!pids[@]}"; do
  t=${names[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' build-fuzz/fuzz_"$t".log | grep -o '[0-9]*$' || echo "?")
    echo "fuzz_$t: ${seconds} s, $runs inputs, no failure"
  else
    echo "fuzz_$t: FAILED, see build-fuzz/fuzz_$t.log and build-fuzz/artifacts/" >&2
    tail -n 40 build-fuzz/fuzz_"$t".log >&2
    failed=1
  fi
done
exit $failed
