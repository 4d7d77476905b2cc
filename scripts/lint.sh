#!/usr/bin/env bash
# Checks the C++ sources against .clang-format (clang-format --dry-run
# -Werror) and .clang-tidy (clang-tidy, with the compile commands of a
# build configured for it in build-lint: clang, the tests, the fuzzers and
# the benchmarks, so that every file has its command). Prints the findings
# and a count for each folder; fails when there is any.
#
#   scripts/lint.sh [FOLDER...]     (default: src tests fuzz bench tools)
#   LOGWEED_LINT=format|tidy        only one of the two
#   LOGWEED_JOBS=N                  clang-tidy processes side by side (default: the cores)
set -euo pipefail
cd "$(dirname "$0")/.."
folders=("$@")
[ ${#folders[@]} -gt 0 ] || folders=(src tests fuzz bench tools)
jobs=${LOGWEED_JOBS:-$(nproc)}
which=${LOGWEED_LINT:-all}

scripts/deps.sh lint
for tool in clang-format clang-tidy; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is not installed (scripts/deps.sh lint)" >&2; exit 1; }
done

# The C++ files git knows of in a folder (not what a build left there).
sources() { git ls-files -- "$1" | grep -E '\.(cpp|h)$' || true; }

out=build-lint/findings
mkdir -p "$out"
failed=0

if [[ $which == all || $which == format ]]; then
  for folder in "${folders[@]}"; do
    log=$out/format-${folder//\//_}.txt
    : >"$log"
    mapfile -t files < <(sources "$folder")
    [ ${#files[@]} -eq 0 ] || clang-format --dry-run -Werror "${files[@]}" >"$log" 2>&1 || true
    n=$(grep -c ': error: ' "$log" || true)
    echo "clang-format: $folder: $n findings in $(grep ': error: ' "$log" | cut -d: -f1 | sort -u | wc -l) files"
    [ "$n" -eq 0 ] || { failed=1; [ -n "${CI:-}" ] && cat "$log"; }
  done
fi

if [[ $which == all || $which == tidy ]]; then
  CC=clang CXX=clang++ cmake -S . -B build-lint -G Ninja -DLOGWEED_TESTS=ON -DLOGWEED_FUZZ=ON \
    -DLOGWEED_BENCH=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
  # Each .cpp on its own; the project's headers through the files that
  # include them. A layer's headers are reached through build-lint/layers/
  # (the layers' include path) or src/ (the tests'): named by src/ here, and
  # each finding counted once, in the folder of the file it is in.
  for folder in "${folders[@]}"; do sources "$folder"; done | grep '\.cpp$' |
    xargs -r -P "$jobs" -n 4 clang-tidy -p build-lint --quiet 2>/dev/null >"$out/tidy.raw" || true
  grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error): ' "$out/tidy.raw" |
    sed -E "s#^$PWD/##; s#^build-lint/layers/[^/]+/#src/#" | sort -u >"$out/tidy.txt" || true
  for folder in "${folders[@]}"; do
    log=$out/tidy-${folder//\//_}.txt
    grep -E "^$folder/" "$out/tidy.txt" >"$log" || true
    n=$(wc -l <"$log")
    checks=$(sed -E 's/.*\[([^]]+)\]$/\1/' "$log" | sort | uniq -c | sort -rn | awk '{printf "%s%s %s", s, $1, $2; s=", "}')
    echo "clang-tidy: $folder: $n findings${checks:+ ($checks)}"
    [ "$n" -eq 0 ] || { failed=1; [ -n "${CI:-}" ] && cat "$log"; }
  done
fi

[ $failed -eq 0 ] || echo "the findings are in $out/" >&2
exit $failed
