#!/usr/bin/env bash
# Runs the real logweed binary on a real terminal, a detached tmux pane, with
# the clock frozen at 22 December 2026, 12:00, and compares the pane with
# the golden screens in golden/, cell by cell: the text (NAME.txt) and the
# colours (NAME.colours, decoded from capture-pane -e by pane_grid.py).
#
#   usage_80x25    --help: the banner and usage screen and its last line
#                  naming the other options, exit code 0
#   error_80x25    a log that is not there: the usage screen, the error line
#                  and below the screen the line that names the file
#   trim_80x25     a full trim of a generated BinkleyTerm log, archiving off:
#                  the final status screen, which stays after the program ends
#   archive_80x25  the same with /a: the Statistics window slid to the top and
#                  the Archiving Window with the archiver's scrolled output
#   trim_100x30    the trim on a larger terminal: the same picture, centred
#   archive_132x43 the archiving run on a larger terminal, once the
#                  Statistics window has moved up: the 80 by 25 picture
#                  centred, with nothing drawn outside it
#
# It also checks that every invalid command line shows the same usage
# screen with exit code 64 and below it the line saying what is wrong (-h
# and /? give the --help screen with 0), and that with standard output not
# a terminal no display is written: the usage on standard error for an
# invalid command line, and only an error's two lines on standard error.
#
# Usage: run_tmux.sh PATH-TO-logweed PATH-TO-genlog
#   UPDATE_GOLDEN=1  rewrite the golden files from this run instead of
#                    comparing (review them before committing them)
#   CAPTURE_DIR=DIR  keep the raw captures (capture-pane -e) there, e.g. for
#                    scripts/screenshot.py
#   LOGWEED_LIBFAKETIME  the libfaketime that pins the clock (CMake sets it)
# Fails if tmux, libfaketime or python3 is missing (scripts/deps.sh installs them).
set -u

logweed=${1:?usage: run_tmux.sh PATH-TO-logweed PATH-TO-genlog}
genlog=${2:?usage: run_tmux.sh PATH-TO-logweed PATH-TO-genlog}
here=$(cd "$(dirname "$0")" && pwd)
golden=$here/golden
grid=$here/pane_grid.py
for tool in tmux python3; do
  command -v "$tool" > /dev/null || { echo "FAIL: $tool is not installed (scripts/deps.sh installs it)"; exit 1; }
done
# capture-pane keeps trailing blanks (-N) from tmux 3.1 on; without them the
# colours of a row's last cells cannot be compared.
tmux_version=$(tmux -V | sed -E 's/^[^0-9]*([0-9]+)\.([0-9]+).*/\1 \2/')
read -r tmux_major tmux_minor <<< "$tmux_version"
if [[ $tmux_major =~ ^[0-9]+$ && $tmux_minor =~ ^[0-9]+$ ]] && ((tmux_major < 3 || (tmux_major == 3 && tmux_minor < 1))); then
  echo "FAIL: tmux $tmux_major.$tmux_minor is older than 3.1"
  exit 1
fi
[[ -x $logweed ]] || { echo "FAIL: no program at $logweed"; exit 1; }
[[ -x $genlog ]] || { echo "FAIL: no log generator at $genlog"; exit 1; }
logweed=$(cd "$(dirname "$logweed")" && pwd)/$(basename "$logweed")

tmux_name=logweed-terminal
tmux_conf_extra='set -g default-shell /bin/sh
set -g history-limit 100'
# shellcheck source=../support/tmux_session.sh
. "$here/../support/tmux_session.sh"
require_pinned_clock

today="2026-12-22 12:00:00"
# The archiver: it names its arguments, then numbers its lines; the last one
# has no line end, as a packer's progress line often has not.
# shellcheck disable=SC2016  # expanded by the archiver, not here
packer_script='#!/bin/sh
echo "packer $*"
for i in 1 2 3; do echo "packer: line $i of 4"; done
printf "packer: line 4 of 4"
'

# A scratch directory with LOGWEED.CFG (the lines given), the archiver in
# bin/ and a BinkleyTerm log of 20 days up to today, the same on every run.
make_scratch() {
  local dir=$work/$1
  shift
  mkdir -p "$dir/bin"
  printf '%s\n' "ARCHIVER packer -a" "$@" > "$dir/LOGWEED.CFG"
  printf '%s' "$packer_script" > "$dir/bin/packer"
  chmod +x "$dir/bin/packer"
  "$genlog" --type BK --days 20 --end 2026-12-22 --size 50k --seed 7 -o "$dir/BK.LOG" ||
    fail "$1: genlog failed"
  cp "$dir/BK.LOG" "$dir/BK.LOG.orig"
}

# Runs logweed in a fresh pane of the given size. When it has ended, the pane
# title reports its exit code; the title is set through the same terminal,
# so once it shows, tmux has taken in all that logweed wrote. The pane then
# stays, so that what the program left can be seen.
start_case() {
  local dir=$1 cols=$2 rows=$3
  shift 3
  tm kill-session -t logweed 2> /dev/null
  tm new-session -d -s logweed -x "$cols" -y "$rows" "$(reporting_exit "$(logweed_command "$dir" -- "$@")")"
}

pane() { tm display-message -p -t logweed "$1"; }

# The picture: as many rows as the pane has, from the first row that went
# up into the history when the program put the prompt below its display.
capture_picture() {
  local rows=$1
  history=$(pane '#{history_size}')
  tm capture-pane -p -e -N -S "-$history" -E "$((rows - 1 - history))" -t logweed > "$work/$pic.ansi"
  python3 "$grid" text "$work/$pic.ansi" --cols "$cols" > "$work/$pic.text"
  python3 "$grid" attrs "$work/$pic.ansi" --cols "$cols" > "$work/$pic.attrs"
  if [[ -n ${CAPTURE_DIR:-} ]]; then
    mkdir -p "$CAPTURE_DIR" && cp "$work/$pic.ansi" "$CAPTURE_DIR/"
  fi
}

# Compares the picture with the golden files, or writes them.
check_golden() {
  if [[ ${UPDATE_GOLDEN:-0} == 1 ]]; then
    mkdir -p "$golden"
    python3 "$grid" update "$work/$pic.ansi" "$golden/$pic" --cols "$cols" "$@"
    echo "updated golden/$pic.txt and golden/$pic.colours"
  elif [[ ! -f $golden/$pic.txt || ! -f $golden/$pic.colours ]]; then
    fail "$pic: no golden files; make them with UPDATE_GOLDEN=1 and review them"
  else
    python3 "$grid" compare "$work/$pic.ansi" "$golden/$pic" --cols "$cols" "$@" ||
      failures=$((failures + 1))
  fi
}

# Runs one case and checks its exit code, the cursor that the program left
# (in rows of the picture) and the picture.
run_case() {
  pic=$1 cols=$2 rows=$3
  local want_exit=$4 want_cursor_row=$5
  shift 5
  start_case "$work/$pic" "$cols" "$rows" "$@"
  wait_for_exit logweed 60 "$pic" || return 1
  [[ $exit_code == "$want_exit" ]] || fail "$pic: exit code $exit_code, want $want_exit"
  local size
  size=$(pane '#{pane_width}x#{pane_height}')
  [[ $size == "${cols}x$rows" ]] || fail "$pic: pane is $size, not ${cols}x$rows"
  capture_picture "$rows"
  local cursor
  cursor=$(pane '#{cursor_flag} #{cursor_x} #{cursor_y}')
  read -r flag x y <<< "$cursor"
  [[ $flag == 1 ]] || fail "$pic: the cursor is not shown after the end"
  [[ "$x $((y + history))" == "0 $want_cursor_row" ]] ||
    fail "$pic: cursor left at row $((y + history)) column $x of the picture, want row $want_cursor_row column 0"
  return 0
}

# The text at (row, col) of the picture.
expect_text() {
  local row=$1 col=$2 want=$3 line
  line=$(sed -n "$((row + 1))p" "$work/$pic.text")
  local got=${line:$col:${#want}}
  [[ $got == "$want" ]] || fail "$pic: row $row col $col: want '$want', got '$got'"
}

# The attributes of n cells from (row, col) all equal the expected one.
expect_attr() {
  local row=$1 col=$2 n=$3 want=$4 got expected
  got=$(sed -n "$((row + 1))p" "$work/$pic.attrs" | cut -d' ' -f"$((col + 1))-$((col + n))")
  expected=$(printf "$want %.0s" $(seq "$n"))
  [[ "$got " == "$expected" ]] || fail "$pic: row $row col $col ($n cells): want $want, got '$got'"
}

# The sizes that the Statistics window must show, worked out from the log:
# what the trim keeps is everything from the first line of 15 December on.
expected_sizes() {
  local log=$work/$1/BK.LOG.orig
  log_size=$(wc -c < "$log")
  local first
  first=$(grep -n -m1 '^. 15 Dec ' "$log" | cut -d: -f1)
  kept_size=$(tail -n "+$first" "$log" | wc -c)
  gain=$((log_size - kept_size))
}

banner="LOGWEED v1.3 Copyright (c) the LOGWEED authors"

# --- a. --help: the usage screen --------------------------------------------
make_scratch usage_80x25
if run_case usage_80x25 80 25 0 24 --help; then
  expect_text 0 0 "$banner"
  expect_text 2 0 "Trims all the major logs down to size."
  expect_text 12 0 "'logtype' is either: DB - D'Bridge log format"
  expect_text 19 21 "BK - BinkleyTerm log format"
  expect_text 23 0 "Also: -a like /a, --dry-run, --help, --version; see logweed(1)."
  expect_attr 0 0 ${#banner} 0E
  expect_attr 1 0 10 0F
  expect_attr 2 0 38 03
  expect_attr 6 0 49 07
  expect_attr 23 0 63 07
  check_golden
fi

# --- a2. the usage screen as the answer, on the terminal ------------------
# Wrong command lines exit with 64: the usage screen, and below it, once the
# display is given up, the line that says what is wrong. -h and /? show the
# picture of --help, with 0.
n=0
while IFS='|' read -r want args wrong; do
  n=$((n + 1))
  make_scratch "usage_case_$n"
  read -ra argv <<< "$args"
  saved_pic=$pic
  if [[ $want == 0 ]]; then
    if run_case "usage_case_$n" 80 25 0 24 "${argv[@]}"; then
      diff "$work/usage_80x25.text" "$work/usage_case_$n.text" > /dev/null ||
        fail "usage_case_$n ($args): the picture differs from that of --help"
    fi
  elif run_case "usage_case_$n" 80 25 "$want" 23 "${argv[@]}"; then
    diff <(sed -n 1,22p "$work/usage_80x25.text") <(sed -n 1,22p "$work/usage_case_$n.text") > /dev/null ||
      fail "usage_case_$n ($args): rows 0 to 21 differ from the usage screen"
    expect_text 22 0 "logweed: $wrong"
    [[ $(sed -n 23p "$work/usage_case_$n.text") == "logweed: $wrong" ]] ||
      fail "usage_case_$n ($args): row 22 is '$(sed -n 23p "$work/usage_case_$n.text")'"
    [[ -z $(sed -n '24,$p' "$work/usage_case_$n.text" | tr -d ' \n') ]] ||
      fail "usage_case_$n ($args): more below the line that says what is wrong"
  fi
  pic=$saved_pic
done << 'CASES'
64||no arguments; give DAYS LOGFILE TYPE, or DB alone
64|14 binkd.log|2 arguments; give DAYS LOGFILE TYPE, or DB alone
64|14 binkd.log BK /a|the option "/a" must come first
64|/a 14 binkd.log|3 arguments; give /a DAYS LOGFILE TYPE, or /a DB
64|1 2 3 4 5|5 arguments; give DAYS LOGFILE TYPE, or DB alone
64|fourteen BK.LOG BK|"fourteen" is no number of days; DAYS is 0 to 32767 in digits
64|7d BK.LOG BK|"7d" is no number of days; DAYS is 0 to 32767 in digits
64|-7 BK.LOG BK|"-7" is no number of days; DAYS is 0 to 32767 in digits
64|0x10 BK.LOG BK|"0x10" is no number of days; DAYS is 0 to 32767 in digits
64|99999 BK.LOG BK|"99999" is no number of days; DAYS is 0 to 32767 in digits
64|--dry-run|no arguments; give DAYS LOGFILE TYPE, or DB alone
0|-h
0|/?
CASES

# --- b. an error stop ------------------------------------------------------
# The detail line goes out below the screen once the display is given up.
make_scratch error_80x25
if run_case error_80x25 80 25 1 24 7 /NOSUCH/NOSUCH.LOG BK; then
  error="Error: The log file specified doesn't exist."
  expect_text 22 0 "$error"
  expect_attr 22 0 ${#error} 8E
  expect_attr 22 ${#error} 10 07
  expect_text 23 0 "logweed: /NOSUCH/NOSUCH.LOG: No such file or directory"
  # The same usage screen above it.
  diff <(sed -n 1,22p "$work/usage_80x25.text") <(sed -n 1,22p "$work/error_80x25.text") > /dev/null ||
    fail "error_80x25: rows 0 to 21 differ from the usage screen"
  check_golden
fi

# --- c. a full trim, archiving off: the final status screen --------------------
make_scratch trim_80x25 "EXPLODING NO"
if run_case trim_80x25 80 25 0 25 7 BK.LOG BK; then
  expected_sizes trim_80x25
  left=$(((80 - ${#banner} - 4) / 2))
  expect_text 1 "$left" "║ $banner ║"
  expect_text 12 0 "│ Log Filename: BK.LOG"
  expect_text 12 51 "Log type: BinkleyTerm"
  expect_text 13 2 "Current Date: 22/12/126"
  expect_text 13 51 "Log size: $log_size bytes"
  expect_text 14 5 "Save Date: 15/12/126"
  expect_text 14 47 "Trimmed size: $kept_size bytes"
  expect_text 15 2 "Days to save: 7"
  expect_text 15 55 "Gain: $gain bytes"
  expect_text 16 3 "Recalc Date: 15/12/126"
  expect_text 16 50 "Archiving: Off"
  expect_text 19 2 "Search: Found at 15 Dec"
  expect_text 19 50 "Recalc(s): 0"
  expect_text 21 2 "Status: All files closed."
  expect_attr 16 16 9 9F
  expect_attr 21 10 17 1F
  check_golden
  # The log was trimmed for real: it begins with the first line of 15 December.
  first=$(grep -n -m1 '^. 15 Dec ' "$work/trim_80x25/BK.LOG.orig" | cut -d: -f1)
  cmp -s <(head -c "$kept_size" "$work/trim_80x25/BK.LOG") \
    <(tail -n "+$first" "$work/trim_80x25/BK.LOG.orig") || fail "trim_80x25: the log was not trimmed"
fi

# --- d. the same with archiving: the Archiving Window --------------------------
make_scratch archive_80x25 "EXPLODING NO" "MEMORY 0"
if run_case archive_80x25 80 25 0 25 /a 7 BK.LOG BK; then
  expect_text 0 0 "┌── DESQview: Not Installed"
  expect_text 5 50 "Archiving: packer -a$(repeat " " 9)│"
  expect_text 11 0 "└$(repeat ─ 78)┘"
  expect_text 12 0 "$(repeat ░ 80)"
  expect_text 13 0 "┌$(repeat ─ 30) Archiving Window $(repeat ─ 30)┐"
  expect_text 14 0 "│Memory required: 0 bytes"
  expect_text 15 0 "│Memory available: "
  expect_text 17 0 "│packer -a OLDLOG 2212126.BK"
  expect_text 21 0 "│packer: line 4 of 4"
  expect_text 22 0 "└$(repeat ─ 78)┘"
  expect_attr 13 0 80 1E
  expect_attr 14 1 78 07
  check_golden --mask 'Memory available: [0-9]+ bytes *=Memory available: # bytes'
  [[ -s $work/archive_80x25/2212126.BK ]] || fail "archive_80x25: no archive file 2212126.BK"
fi

# The picture is the 80 by 25 one of another case, centred (the remainder
# dropped), and every cell around it blank, in text and colour. Masks as for
# check_golden.
expect_centred() {
  local base=$1
  shift
  python3 - "$work/$pic" "$work/$base" "$rows" "$cols" "$@" << 'EOF' || failures=$((failures + 1))
import re, sys
big, small, rows, cols = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
masks = [m.split("=", 1) for m in sys.argv[5:]]
def load(base, width):
    text = [l.rstrip("\n") for l in open(base + ".text", encoding="utf-8")]
    for pattern, repl in masks:
        text = [re.sub(pattern, lambda m: repl.ljust(len(m.group(0))), l) for l in text]
    attrs = [l.split() for l in open(base + ".attrs")]
    return [l.ljust(width) for l in text], attrs
btext, battrs = load(big, cols)
stext, sattrs = load(small, 80)
top, left = (rows - 25) // 2, (cols - 80) // 2
bad = []
for r in range(rows):
    inside = top <= r < top + 25
    want_text = " " * cols
    want_attrs = ["--"] * cols
    if inside:
        want_text = " " * left + stext[r - top] + " " * (cols - left - 80)
        want_attrs = ["--"] * left + sattrs[r - top] + ["--"] * (cols - left - 80)
    if btext[r] != want_text:
        bad.append("row %d text: %r, want %r" % (r, btext[r].rstrip(), want_text.rstrip()))
    if battrs[r] != want_attrs:
        bad.append("row %d colours differ from the centred picture" % r)
for line in bad[:10]:
    print("FAIL: %s: %s" % (big.rsplit("/", 1)[-1], line))
sys.exit(1 if bad else 0)
EOF
}

# --- e. a larger terminal: the 80 by 25 picture centred ---------------------
make_scratch trim_100x30
if run_case trim_100x30 100 30 0 27 7 BK.LOG BK; then
  expect_centred trim_80x25
  check_golden
fi

# --- f. archiving on a larger terminal --------------------------------------
# The Statistics window slides up over where the title window was; nothing of
# the title stays beside it.
make_scratch archive_132x43 "MEMORY 0"
if run_case archive_132x43 132 43 0 34 /a 7 BK.LOG BK; then
  expect_text 9 26 "┌── DESQview: Not Installed"
  expect_text 22 26 "┌$(repeat ─ 30) Archiving Window $(repeat ─ 30)┐"
  expect_centred archive_80x25 'Memory available: [0-9]+ bytes *=Memory available: # bytes'
  check_golden --mask 'Memory available: [0-9]+ bytes *=Memory available: # bytes'
fi

# --- without a terminal: nothing of the display -----------------------------
# Standard output a file: no escape sequences and no box or shade characters.
plain() {
  local dir=$work/$1
  shift
  sh -c "$(logweed_command "$dir" -- "$@")" > "$dir/stdout" 2> "$dir/stderr" < /dev/null
}
drawn() { grep -qaP '\x1b|[\x{2500}-\x{259F}]' "$1"; }

# The usage as plain text: rows 0 to 21 as the terminal shows them, on
# standard error for a wrong command line, followed by what is wrong; on
# standard output for --help, with the empty row 22 and row 23.
make_scratch plain_usage
plain plain_usage
status=$?
[[ $status == 64 ]] || fail "plain usage: exit code $status"
[[ -s $work/plain_usage/stdout ]] && fail "plain usage: wrote to standard output"
drawn "$work/plain_usage/stderr" && fail "plain usage: the display was drawn into the file"
{ sed -n 1,22p "$golden/usage_80x25.txt" && echo "logweed: no arguments; give DAYS LOGFILE TYPE, or DB alone"; } |
  cmp -s - "$work/plain_usage/stderr" ||
  fail "plain usage: standard error is not rows 0 to 21 of the usage screen and what is wrong"

make_scratch plain_help
plain plain_help --help
status=$?
[[ $status == 0 ]] || fail "plain help: exit code $status"
[[ -s $work/plain_help/stderr ]] && fail "plain help: wrote to standard error"
sed -n 1,24p "$golden/usage_80x25.txt" | sed 's/ *$//' | cmp -s - "$work/plain_help/stdout" ||
  fail "plain help: standard output is not rows 0 to 23 of the usage screen"

make_scratch plain_error
plain plain_error 7 NOSUCH.LOG BK
status=$?
[[ $status == 1 ]] || fail "plain error: exit code $status"
[[ -s $work/plain_error/stdout ]] && fail "plain error: wrote to standard output: $(cat "$work/plain_error/stdout")"
want_error="Error: The log file specified doesn't exist.
logweed: NOSUCH.LOG in $(cd "$work/plain_error" && pwd -P): No such file or directory"
[[ $(cat "$work/plain_error/stderr") == "$want_error" ]] ||
  fail "plain error: standard error is '$(cat "$work/plain_error/stderr")'"

make_scratch plain_trim
plain plain_trim 7 BK.LOG BK
status=$?
[[ $status == 0 ]] || fail "plain trim: exit code $status"
[[ -s $work/plain_trim/stdout ]] && fail "plain trim: wrote $(wc -c < "$work/plain_trim/stdout") bytes"
[[ -s $work/plain_trim/stderr ]] && fail "plain trim: wrote to standard error: $(cat "$work/plain_trim/stderr")"
# The same new log as on the terminal, but for the memory figure of the entries.
without_memory() { sed -E 's/[0-9]+ bytes available/# bytes available/' "$1"; }
cmp -s <(without_memory "$work/plain_trim/BK.LOG") <(without_memory "$work/trim_80x25/BK.LOG") ||
  fail "plain trim: the log differs from the one trimmed on the terminal"

make_scratch plain_archive "MEMORY 0"
plain plain_archive /a 7 BK.LOG BK
status=$?
[[ $status == 0 ]] || fail "plain archive: exit code $status"
drawn "$work/plain_archive/stdout" && fail "plain archive: the display was drawn into the file"
# The archiver's output alone, as it wrote it: no memory messages, no
# blank lines of the program's own.
[[ $(cat "$work/plain_archive/stdout") == "packer -a OLDLOG 2212126.BK
packer: line 1 of 4
packer: line 2 of 4
packer: line 3 of 4
packer: line 4 of 4" ]] || fail "plain archive: standard output is '$(cat "$work/plain_archive/stdout")'"
[[ -s $work/plain_archive/stderr ]] && fail "plain archive: wrote to standard error"

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all terminal pictures as expected"
