#!/usr/bin/env bash
# Names each test that the last ctest run in a build directory skipped,
# with the reason it gave. ctest marks a skipped test "Skipped" and no
# more; the reason (GoogleTest's "file:line: Skipped" and the message of
# GTEST_SKIP() behind it) is only in the run's log. A skip that gives no
# reason fails this script, so that every skip says why.
# Usage: scripts/skipped-tests.sh BUILD-DIR
set -euo pipefail
log=${1:?usage: $0 BUILD-DIR}/Testing/Temporary/LastTest.log
[ -f "$log" ] || { echo "$0: no ctest log in $1" >&2; exit 1; }

awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); reason = ""; next }
  /^Output:$/ { output = 1; getline; next }  # the line of dashes below it
  /^<end of output>$/ { output = 0; grab = 0; next }
  output && /: Skipped$/ { grab = 1; next }
  output && /^\[  SKIPPED \]/ { grab = 0; next }
  output && grab { reason = reason (reason == "" ? "" : " ") $0; next }
  /^Skip regular expression found in output/ {
    skipped++
    if (reason == "") { silent++; reason = "(it gives no reason)" }
    lines = lines sprintf("  %s: %s\n", name, reason)
  }
  END {
    if (skipped > 0) printf "%d test%s skipped:\n%s", skipped, (skipped == 1 ? "" : "s"), lines
    if (silent > 0) { printf "%d skipped test%s gave no reason: give GTEST_SKIP() one\n", silent, (silent == 1 ? "" : "s"); exit 1 }
  }
' "$log"
