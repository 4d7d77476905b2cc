#!/usr/bin/env bash
# Builds LOGWEED and trims the bundled example log in a scratch directory,
# so that you can see what it does: the log before and after, and the
# archive of the trimmed-off part.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh demo
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target logweed >/dev/null
bin="$PWD/build/src/main/logweed"

work=$(mktemp -d /tmp/logweed-demo-XXXXXX)
cp examples/demo/BINKD.LOG examples/demo/LOGWEED.CFG examples/demo/LOGWEED.MSK "$work"
cd "$work"
echo "== In $work: BINKD.LOG, $(wc -l < BINKD.LOG) lines, $(head -c 20 BINKD.LOG | cut -c3-8) to $(tail -n 1 BINKD.LOG | cut -c3-8)"
# The example log ends on 20 December 2026; pin the clock there so that
# "keep 7 days" means the same whenever you run this.
FAKETIME_DONT_FAKE_MONOTONIC=1 faketime '2026-12-20 23:30:00' "$bin" /a 7 BINKD.LOG BK | cat
echo
echo "== BINKD.LOG now: $(wc -l < BINKD.LOG) lines; its first and last lines:"
head -n 3 BINKD.LOG
echo "..."
tail -n 7 BINKD.LOG
echo
echo "== The trimmed-off part, archived in $(ls ./*.BK) and packed into OLDLOG.zip:"
unzip -l OLDLOG.zip
