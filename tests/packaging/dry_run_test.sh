#!/usr/bin/env bash
# The dry run end to end: it changes no file, creates no file (not even
# briefly), starts no archiver, exits 0, and reports what a real run of
# the same command line then does.
# Usage: dry_run_test.sh LOGWEED-BINARY EXAMPLE-BK-LOG
LOGWEED=$1
EXAMPLE_LOG=$2
. "$(dirname "$0")/lib.sh"
require_pinned_clock

when='2026-12-20 23:30:00'  # the example log ends on 20 December 2026
archive=2012126.BK

# A directory as a sysop has it: the log, LOGWEED.CFG with an archiver
# that would leave a marker file, masks, and an archive file of an
# earlier run on the same day that a real run would overwrite.
make_site() {  # make_site DIR LOG-CONTENT-FILE
  local dir=$1
  mkdir -p "$dir/bin"
  cat >"$dir/bin/packer" <<'EOF'
#!/bin/sh
# Stands in for an archiver; leaves a marker that it ran.
echo "$@" >"$(dirname "$0")/../ARCHIVER-RAN"
EOF
  chmod 755 "$dir/bin/packer"
  cp "$2" "$dir/BINKD.LOG"
  printf 'ARCHIVER packer -a  -b\n' >"$dir/LOGWEED.CFG"
  printf 'BINK Sent \nRescan of outbound\n' >"$dir/LOGWEED.MSK"
  printf 'from an earlier run\n' >"$dir/$archive"
}

# Every name, inode, size, mode and modification time in the directory,
# the directory's own included (its modification time changes when a
# file is created or removed in it, even for a moment), and the contents.
snapshot() {
  (cd "$1" && find . -printf '%p %i %s %m %T@\n' | LC_ALL=C sort && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum)
}

# The number in "LABEL: N lines, M bytes" lines of the report.
report_field() {  # report_field REPORT-FILE PREFIX FIELD-NUMBER
  sed -n "s/^$2 //p" "$1" | tr -d ',.' | awk -v f="$3" '{print $f}'
}

# The dry run, then a real run of the same command line on a copy: the
# report must tell what the real run does.
dry_and_real() {  # dry_and_real NAME LOG-FILE SAVE-DAY-TEXT RECALC-TEXT ARGS...
  local name=$1 logsrc=$2 save_text=$3 recalc_text=$4
  shift 4
  local dry=$scratch/$name-dry real=$scratch/$name-real
  make_site "$dry" "$logsrc"
  make_site "$real" "$logsrc"
  local before after
  before=$(snapshot "$dry")
  run_logweed "$dry" "$when" --dry-run "$@"
  check_eq "$name: the dry run exits 0" 0 "$rc"
  cp "$scratch/out" "$scratch/$name.report"
  after=$(snapshot "$dry")
  check "$name: the dry run changed, created or removed nothing" test "$before" = "$after"
  check "$name: the dry run started no archiver" test ! -e "$dry/ARCHIVER-RAN"
  check_eq "$name: the dry run wrote nothing to standard error" "" "$(cat "$scratch/err")"
  local report=$scratch/$name.report

  run_logweed "$real" "$when" "$@"
  check_eq "$name: the real run exits 0" 0 "$rc"

  # The save date and where it was found.
  local first offset
  first=$(grep -n -m1 "^. $save_text " "$logsrc" | cut -d: -f1)
  offset=$(head -n "$((first - 1))" "$logsrc" | wc -c)
  check_eq "$name: save date, offset and recalculations" \
    "Save date: $save_text 2026, found at byte $offset after $recalc_text." \
    "$(grep '^Save date: ' "$report")"
  check_eq "$name: log size" "Log size: $(wc -c <"$logsrc") bytes." "$(grep '^Log size: ' "$report")"

  # What is kept: the real log's lines before its own entries.
  local kept_lines kept_bytes masked_lines masked_bytes
  kept_lines=$(report_field "$report" "Would keep:" 1)
  kept_bytes=$(report_field "$report" "Would keep:" 3)
  masked_lines=$(report_field "$report" "Would mask away:" 1)
  masked_bytes=$(report_field "$report" "Would mask away:" 3)
  # The example log ends its lines with a bare LF, and so do the entries.
  check_eq "$name: the real log's kept part ends where the report says" \
    "" "$(sed -n "$((kept_lines + 1))p" "$real/BINKD.LOG")"
  check "$name: the real run's entries follow the kept part" \
    bash -c 'sed -n "$2p" "$1" | grep -q "^# 20 Dec ..:..:.. LWEED Version 1.3; processing log file \.\.\.$"' \
    _ "$real/BINKD.LOG" "$((kept_lines + 2))"
  check_eq "$name: kept bytes, as the real run wrote them" \
    "$kept_bytes" "$(head -n "$kept_lines" "$real/BINKD.LOG" | wc -c)"
  local expected_masked
  expected_masked=$(tail -n "+$first" "$logsrc" | grep -c -e 'BINK Sent ' -e 'Rescan of outbound' || true)
  check_eq "$name: masked lines" "$expected_masked" "$masked_lines"
  check_eq "$name: kept plus masked lines are the lines from the save date on" \
    "$(tail -n "+$first" "$logsrc" | wc -l)" "$((kept_lines + masked_lines))"
  if [ "$masked_bytes" -ne 0 ]; then
    check "$name: masked bytes, as the real run's entry says" \
      grep -q "LWEED Masked $masked_bytes bytes, " "$real/BINKD.LOG"
  fi
  check "$name: bytes saved, as the real run's entry says" \
    grep -q "LWEED Log trimming saved $(report_field "$report" "Would save:" 1) bytes, " "$real/BINKD.LOG"
}

# 1. Keeping 7 days with archiving: 13 December is in the log.
dry_and_real week "$EXAMPLE_LOG" "13 Dec" "0 recalculations" /a 7 BINKD.LOG BK
report=$scratch/week.report
check_eq "week: first line" "Dry run: BINKD.LOG would be trimmed; no file was changed." "$(head -n 1 "$report")"
archived_lines=$(report_field "$report" "Would archive:" 1)
archived_bytes=$(report_field "$report" "Would archive:" 3)
# The real run keeps what an earlier run of the day left in the archive
# file (no archiver may have taken it yet) and adds its own lines behind.
check_eq "week: the earlier run's line stays first in the archive file" \
  "from an earlier run" "$(head -n 1 "$scratch/week-real/$archive")"
check_eq "week: archived lines, as the real run archived them" \
  "$(tail -n +2 "$scratch/week-real/$archive" | wc -l)" "$archived_lines"
check_eq "week: archived bytes, as the real run archived them" \
  "$(tail -n +2 "$scratch/week-real/$archive" | wc -c)" "$archived_bytes"
check_eq "week: the archive file named" "into $archive" \
  "$(sed -n 's/^Would archive: .* bytes \(into .*\)\.$/\1/p' "$report")"
check_eq "week: the archiver command, option words split" \
  "Would run: $scratch/week-dry/bin/packer -a -b OLDLOG $archive" "$(grep '^Would run: ' "$report")"
check_eq "week: the real run ran that archiver" "-a -b OLDLOG $archive" "$(cat "$scratch/week-real/ARCHIVER-RAN")"

# 2. No entry of 13 December: one recalculation to 14 December.
grep -v '^. 13 Dec ' "$EXAMPLE_LOG" >"$scratch/gap.log"
dry_and_real gap "$scratch/gap.log" "14 Dec" "1 recalculation" /a 7 BINKD.LOG BK

# 3. Without archiving: the lines are removed, no archiver is named.
dry_and_real plain "$EXAMPLE_LOG" "13 Dec" "0 recalculations" 7 BINKD.LOG BK
report=$scratch/plain.report
check_eq "plain: the removed lines" \
  "Would remove: $(($(grep -n -m1 '^. 13 Dec ' "$EXAMPLE_LOG" | cut -d: -f1) - 1)) lines (archiving not asked for)." \
  "$(grep '^Would remove: ' "$report")"
check "plain: no archiver command" bash -c '! grep -q "^Would run: " "$1"' _ "$report"
check "plain: the real run started no archiver" test ! -e "$scratch/plain-real/ARCHIVER-RAN"

# 4. A log whose last entry lies before the save date: the dry run stops
# like a real run, exit 0, and changes nothing either.
stop=$scratch/stop
make_site "$stop" "$EXAMPLE_LOG"
before=$(snapshot "$stop")
run_logweed "$stop" '2027-03-01 12:00:00' --dry-run /a 7 BINKD.LOG BK
check_eq "stop: exit 0" 0 "$rc"
check "stop: says why" grep -q "^You are trying to trim your log from " "$scratch/out"
check "stop: nothing changed" test "$before" = "$(snapshot "$stop")"
check "stop: no archiver" test ! -e "$stop/ARCHIVER-RAN"

# 5. A log path of about 4,000 bytes (nineteen directories of 200 letters):
# the report names it whole, and nothing else.
deep=$scratch/deep
make_site "$deep" "$EXAMPLE_LOG"
long=.
for _ in $(seq 19); do long=$long/$(printf 'd%.0s' $(seq 200)); done
mkdir -p "$deep/$long"
mv "$deep/BINKD.LOG" "$deep/$long/BINKD.LOG"
run_logweed "$deep" "$when" --dry-run /a 7 "$long/BINKD.LOG" BK
check_eq "deep: exit 0" 0 "$rc"
check_eq "deep: the path whole" "Dry run: $long/BINKD.LOG would be trimmed; no file was changed." \
  "$(head -n 1 "$scratch/out" | tr -d '\000')"
check_eq "deep: the report's lines" 8 "$(wc -l <"$scratch/out")"
check "deep: nothing on standard error" test ! -s "$scratch/err"

finish
