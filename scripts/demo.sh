#!/usr/bin/env bash
# Builds LOGWEED and makes the README's first trim on the bundled example:
# the dry run, the trim, the log after it and the archive of the
# trimmed-off part. It works in build/demo, which each run empties first;
# the files stay there to be looked at.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh demo
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target logweed >/dev/null
bin="$PWD/build/src/main/logweed"

work="$PWD/build/demo"
# The copies are made writable by nobody but their owner, whatever the
# shell's umask: logweed uses no LOGWEED.CFG that its group may write.
umask 022
rm -rf "$work"
mkdir -p "$work"
cp examples/demo/BINKD.LOG examples/demo/LOGWEED.CFG examples/demo/LOGWEED.MSK "$work"
cd "$work"
echo "== In $work:"
echo "   BINKD.LOG, $(wc -l < BINKD.LOG) lines of a BinkleyTerm log, $(head -n 1 BINKD.LOG | cut -c3-8) to $(tail -n 1 BINKD.LOG | cut -c3-8)"
echo "   LOGWEED.CFG: $(grep '^ARCHIVER' LOGWEED.CFG)"
echo "   LOGWEED.MSK: drops the kept lines that hold \"$(head -n 1 LOGWEED.MSK)\""
# The example log ends on 20 December 2026 and its lines carry no year:
# the clock is pinned to that evening so that "keep 7 days" means the same
# whenever this runs. The output goes through a pipe, so the status screen
# is not drawn.
when='2026-12-20 23:30:00'
export FAKETIME_DONT_FAKE_MONOTONIC=1
echo
echo "== faketime '$when' logweed --dry-run /a 7 BINKD.LOG BK"
faketime "$when" "$bin" --dry-run /a 7 BINKD.LOG BK | cat
echo
echo "== faketime '$when' logweed /a 7 BINKD.LOG BK"
faketime "$when" "$bin" /a 7 BINKD.LOG BK | cat
echo
echo "== BINKD.LOG now: $(wc -l < BINKD.LOG) lines; its first and last lines:"
head -n 3 BINKD.LOG
echo "..."
tail -n 7 BINKD.LOG
echo
echo "== The trimmed-off part, in the day file $(ls ./*.BK) and packed into OLDLOG.zip:"
unzip -l OLDLOG.zip
