#!/usr/bin/env bash
# The example files the package installs, used as a sysop would use them:
# each example LOGWEED.CFG, copied into the log's directory, runs its
# archiver with the intended command line and packs exactly the trimmed
# lines; the example LOGWEED.MSK drops the lines it names and no others;
# the service and the cron line run the program as the log's owner,
# sandboxed. Their names, and the README's words on them, are checked too.
# Usage: examples_test.sh LOGWEED-BINARY SOURCE-DIR
LOGWEED=$1
SOURCE=$2
. "$(dirname "$0")/lib.sh"
require_pinned_clock

examples=$SOURCE/examples
demo_log=$examples/demo/BINKD.LOG
when='2026-12-20 23:30:00'  # the example log ends on 20 December 2026
archive=2012126.BK

# Lines before the first entry of a day in the example log.
lines_before() { echo $(($(grep -n -m1 "^. $1 " "$demo_log" | cut -d: -f1) - 1)); }

# 0. The example files are named for what they are: none carries an
# archiver's or compressor's suffix (the package's checker takes such a
# file for a broken archive), and each LOGWEED.CFG but the demo's is in a
# folder named after the program its ARCHIVER line runs.
check_eq "no example file is named like an archive" "" \
  "$(cd "$examples" && find . -type f -regextype posix-extended \
       -iregex '.*\.(zip|7z|arj|gz|xz|zst|bz2|lz|lzh|rar|tar|tgz)' | LC_ALL=C sort)"
for cfg in "$examples"/*/LOGWEED.CFG; do
  folder=$(basename "$(dirname "$cfg")")
  [ "$folder" = demo ] && continue
  check_eq "$folder/LOGWEED.CFG: runs $folder" "$folder" \
    "$(awk 'toupper($1) == "ARCHIVER" {print $2; exit}' "$cfg")"
done
check_eq "a LOGWEED.CFG for each archiver and compressor, and the demo's" "7z arj demo gzip xz zip" \
  "$(printf '%s\n' "$examples"/*/LOGWEED.CFG | awk -F/ '{print $(NF-1)}' | LC_ALL=C sort | xargs)"

# The README and the examples tell users the exit codes they see, not
# the program's error numbers ("error 12" is exit code 13), and the
# service's try-out runs on every Debian system (runuser, not sudo). The
# README names each example LOGWEED.CFG.
check_eq "the README and the examples say exit codes, not error numbers" "" \
  "$(cd "$SOURCE" && grep -n -i -E '\berror [0-9]+' README.md examples/logweed.* examples/*/LOGWEED.CFG || true)"
check_eq "the examples need no sudo" "" "$(grep -n -w sudo "$examples"/logweed.* || true)"
for cfg in "$examples"/*/LOGWEED.CFG; do
  folder=$(basename "$(dirname "$cfg")")
  [ "$folder" = demo ] && continue
  check "the README names $folder/LOGWEED.CFG" grep -q -F "$folder/LOGWEED.CFG" "$SOURCE/README.md"
done

# 1. Every example configuration holds only known keys, with values that
# mean what their comments say: no comment behind a value (it would become
# option words or spoil YES), no trailing blanks.
for cfg in "$examples"/*/LOGWEED.CFG; do
  name=$(basename "$(dirname "$cfg")")/LOGWEED.CFG
  keys=$(grep -v -e '^[[:space:]]*;' -e '^[[:space:]]*$' "$cfg" | awk '{print toupper($1)}' | sort | uniq -d)
  check_eq "$name: no key twice (only the first would count)" "" "$keys"
  unknown=$(grep -v -e '^[[:space:]]*;' -e '^[[:space:]]*$' "$cfg" |
            grep -v -E '^(ARCHIVER|NOMASK|MEMORY|EXPLODING|COUNTER|DRIVE)( |$)' || true)
  check_eq "$name: only known keys" "" "$unknown"
  check_eq "$name: no trailing blanks" "" "$(grep -n '[[:space:]]$' "$cfg" || true)"
  check_eq "$name: no comment behind a value" "" \
    "$(grep -v '^[[:space:]]*;' "$cfg" | grep ';' || true)"
  check_eq "$name: EXPLODING and COUNTER are YES or NO" "" \
    "$(grep -E '^(EXPLODING|COUNTER) ' "$cfg" | grep -v -E '^[A-Z]+ (YES|NO)$' || true)"
done

# 2. Each archiver example trims the example log and packs the archive
# file. The archive is read back with the archiver's own tool.
try_archiver() {  # try_archiver PROGRAM OPTION-WORDS ARCHIVE-NAME
  local program=$1 options=$2 packed=$3
  local example=$program/LOGWEED.CFG
  require_tool "$program"
  local site=$scratch/$program
  mkdir -p "$site/bin"
  cp "$demo_log" "$site/BINKD.LOG"
  cp "$examples/$program/LOGWEED.CFG" "$site/LOGWEED.CFG"

  run_logweed "$site" "$when" --dry-run /a 7 BINKD.LOG BK
  check_eq "$example: the dry run exits 0" 0 "$rc"
  check_eq "$example: the archiver command line" \
    "Would run: $(command -v "$program") $options OLDLOG $archive" "$(grep '^Would run: ' "$scratch/out")"

  run_logweed "$site" "$when" /a 7 BINKD.LOG BK
  check_eq "$example: the trim exits 0" 0 "$rc"
  check_eq "$example: the trim writes nothing to standard error" "" "$(cat "$scratch/err")"
  # zip -q and 7z -bso0 -bsp0 say nothing, so cron mails nothing; arj -i
  # still prints its banner and its line per file, without the progress.
  case $program in
    zip | 7z) check_eq "$example: the trim writes nothing to standard output" "" "$(cat "$scratch/out")" ;;
    arj)
      check "$example: arj names the file it adds" grep -q "^Adding    $archive  *[0-9.]*%  *\$" "$scratch/out"
      check_eq "$example: arj draws no progress indicator (no backspaces)" 0 "$(tr -cd '\b' <"$scratch/out" | wc -c)"
      check_eq "$example: arj writes five lines" 5 "$(wc -l <"$scratch/out")"
      ;;
  esac
  check "$example: the archiver made $packed" test -s "$site/$packed"
  check_eq "$example: the archive file holds the lines before 13 Dec" \
    "$(head -n "$(lines_before "13 Dec")" "$demo_log")" "$(tr -d '\r' <"$site/$archive")"
  mkdir "$site/unpacked"
  case $program in
    zip) (cd "$site/unpacked" && unzip -q "../$packed") || true ;;
    7z) (cd "$site/unpacked" && 7z x -y "../$packed" >/dev/null) || true ;;
    arj) (cd "$site/unpacked" && arj e "../$packed" -y >/dev/null) || true ;;
  esac
  check "$example: $packed holds the archive file as written" cmp -s "$site/$archive" "$site/unpacked/$archive"
}
try_archiver zip "-q" OLDLOG.zip
try_archiver 7z "a -bso0 -bsp0" OLDLOG.7z
try_archiver arj "a -i" OLDLOG.arj

# 2b. Each compressor example appends one member a run to OLDLOG.BK.gz
# (.xz) and removes the day's file; two runs on one day and one the next
# give back every trimmed line once, in log order.
try_compressor() {  # try_compressor PROGRAM OPTION-WORDS PACKED READER
  local program=$1 options=$2 packed=$3 reader=$4
  local example=$program/LOGWEED.CFG
  require_tool "$program"
  local site=$scratch/$program
  mkdir -p "$site/bin"
  cp "$demo_log" "$site/BINKD.LOG"
  cp "$examples/$program/LOGWEED.CFG" "$site/LOGWEED.CFG"

  run_logweed "$site" "$when" --dry-run /a 14 BINKD.LOG BK
  check_eq "$example: the dry run exits 0" 0 "$rc"
  check_eq "$example: the compressor command line" \
    "Would run: $(command -v "$program") $options -c, reading $archive, appending to $packed, then removing $archive" \
    "$(grep '^Would run: ' "$scratch/out")"

  local run days at
  for run in "14 $when" "7 2026-12-20 23:40:00" "3 2026-12-21 23:30:00"; do
    days=${run%% *}
    at=${run#* }
    run_logweed "$site" "$at" /a "$days" BINKD.LOG BK
    check_eq "$example, $days days at $at: the trim exits 0" 0 "$rc"
    check_eq "$example, $days days at $at: nothing on standard output" "" "$(cat "$scratch/out")"
    check_eq "$example, $days days at $at: nothing on standard error" "" "$(cat "$scratch/err")"
    check_eq "$example, $days days at $at: no day file is left" "" \
      "$(cd "$site" && find . -maxdepth 1 -name '[0-9]*.BK' | sort)"
  done
  # 3 days on 21 December keep 18 December on.
  check_eq "$example: $packed holds the lines before 18 Dec, in order" \
    "$(head -n "$(lines_before "18 Dec")" "$demo_log")" "$("$reader" "$site/$packed" | tr -d '\r')"
}
try_compressor gzip "-9" OLDLOG.BK.gz zcat
try_compressor xz "-6" OLDLOG.BK.xz xzcat

# 3. The example masks: keeping 20 days keeps 30 November on, where the
# example log holds lines that each mask names.
site=$scratch/masks
mkdir -p "$site/bin"
cp "$demo_log" "$site/BINKD.LOG"
printf 'ARCHIVER true\n' >"$site/LOGWEED.CFG"
cp "$examples/LOGWEED.MSK" "$site/LOGWEED.MSK"
first=$(($(lines_before "30 Nov") + 1))
kept_region=$scratch/kept-region
tail -n "+$first" "$demo_log" >"$kept_region"
# The masks as logweed reads them: empty lines and lines that begin with a
# control character are none.
masks=$scratch/masks.txt
grep -a '^[ -~]' "$examples/LOGWEED.MSK" >"$masks"
check "LOGWEED.MSK: holds masks" test -s "$masks"
masked=0
while IFS= read -r mask; do
  n=$(grep -c -F -- "$mask" "$kept_region" || true)
  check "LOGWEED.MSK: the mask '$mask' names lines of the example log" test "$n" -gt 0
  masked=$((masked + n))
done <"$masks"
run_logweed "$site" "$when" 20 BINKD.LOG BK
check_eq "masks: the trim exits 0" 0 "$rc"
expected=$(grep -v -F -f "$masks" "$kept_region")
check_eq "masks: the kept part is the log less the masked lines" \
  "$expected" "$(tr -d '\r' <"$site/BINKD.LOG" | head -n "$(printf '%s\n' "$expected" | wc -l)")"
check "masks: the modes entry says masking" grep -q "LWEED Modes: Trim 20 days, masking" "$site/BINKD.LOG"
masked_bytes=$(grep -F -f "$masks" "$kept_region" | wc -c)
check "masks: $masked lines, $masked_bytes bytes masked" grep -q "LWEED Masked $masked_bytes bytes, " "$site/BINKD.LOG"

# 4. The service and the cron line run logweed as the log's owner, in the
# log's directory, with the sandbox a nightly trim fits in.
service=$examples/logweed.service
unit_dir=$(sed -n 's/^WorkingDirectory=//p' "$service")
exec_start=$(sed -n 's/^ExecStart=//p' "$service")
user=$(sed -n 's/^User=//p' "$service")
check "service: runs as a user of its own, not root" test -n "$user" -a "$user" != root
check "service: with a group" grep -qE '^Group=[a-z_][a-z0-9_-]*$' "$service"
check_eq "service: may write its working directory alone" "$unit_dir" "$(sed -n 's/^ReadWritePaths=//p' "$service")"
for setting in NoNewPrivileges=yes ProtectSystem=strict PrivateTmp=yes ProtectHome=yes UMask=0027; do
  check "service: $setting" grep -qx "$setting" "$service"
done
check "service: trims a log in its working directory" \
  bash -c '[[ "$1" != */* ]]' _ "$(echo "$exec_start" | awk '{print $(NF-1)}')"
cron_line=$(grep -v -e '^[[:space:]]*#' -e '^[[:space:]]*$' "$examples/logweed.cron")
check "cron: changes into the service's directory and runs its command line" \
  bash -c '[[ "$1" == *"cd $2 && $3" ]]' _ "$cron_line" "$unit_dir" "$exec_start"
check "cron: the crontab of the log's owner" grep -q "crontab of the log's owner" "$examples/logweed.cron"

finish
