#!/usr/bin/env bash
# The archiver launch on a real terminal: archive_demo paints the status
# screen and runs a scripted archiver in a detached 80x25 tmux pane on a
# private socket; the pane's text and colours are read with capture-pane.
# Usage: archive_window_tmux.sh ARCHIVE_DEMO
# Fails if tmux is missing (scripts/deps.sh installs it).
set -u

if ! command -v tmux >/dev/null 2>&1; then
  echo "FAIL: tmux is not installed (scripts/deps.sh installs it)"
  exit 1
fi
demo=$(realpath "$1")  # the pane starts in the scratch directory
# Box characters are UTF-8; ${var:offset:length} counts characters.
tmux_name=logweed-archive
# shellcheck source=../support/tmux_session.sh
. "$(dirname "$0")/../support/tmux_session.sh"

printf '+ 24 Dec 21:02:11 BINK Begin\r\n' >"$work/221226.BK"

# The archiver prints two lines, waits for its first argument to exist, then
# prints up to line 40 (the last without a line end) and exits with
# $ARCHIVER_EXIT.
cat >"$work/archiver" <<'EOF'
#!/bin/sh
echo "got $# args: $2 $(basename "$3")"
echo "line 2"
while [ ! -e "$1" ]; do sleep 0.1; done
i=3
while [ $i -lt 40 ]; do echo "line $i"; i=$((i + 1)); done
printf 'line 40'
exit "${ARCHIVER_EXIT:-0}"
EOF
chmod +x "$work/archiver"

pane() { tm capture-pane -p -t "$1"; }
row() { pane "$1" | sed -n "$(($2 + 1))p"; }

row_matches() { row "$1" "$2" | grep -Eq -- "$3"; }

# Polls until the row matches the extended regular expression (at most the hang limit).
wait_for_row() {
  local session=$1 number=$2 pattern=$3
  poll "$hang_limit" row_matches "$session" "$number" "$pattern" && return 0
  fail "$session: row $number never matched /$pattern/"
  pane "$session"
  return 1
}

expect_row() {
  local session=$1 number=$2 pattern=$3 text
  text=$(row "$session" "$number")
  echo "$text" | grep -Eq -- "$pattern" || fail "$session: row $number is [$text], expected /$pattern/"
}

# True when the text selects the SGR parameter (alone or among others).
has_sgr() { echo "$1" | grep -Eq $'\e\\[([0-9]+;)*'"$2"'[;m]'; }

# Interior text of the Archiving Window, padded to its 78 columns.
interior() { printf '│%-78s│' "$1"; }

# Starts archive_demo: session name, MEMORY value, archiver's exit code.
start_demo() {
  tm new-session -d -s "$1" -x 80 -y 25 -c "$work" \
    "ARCHIVER_EXIT=$3 '$demo' '$work/archiver' '$work/go-$1' 221226.BK $2; echo \$? >'$work/$1.rc'; sleep 600"
}

# Types the line the demo waits for, then waits for its exit code.
finish_demo() {
  tm send-keys -t "$1" Enter
  poll "$hang_limit" test -s "$work/$1.rc"
  local rc
  rc=$(cat "$work/$1.rc" 2>/dev/null)
  [ "$rc" = "$2" ] || fail "$1: exit code [$rc], expected $2"
}

# Direct way: the Archiving Window, then scrolling.
start_demo direct 0 0
if wait_for_row direct 19 "^│line 2 "; then
  title_row=$(row direct 13)
  [ "${title_row:0:1}${title_row:79:1}" = "┌┐" ] || fail "direct: row 13 is not a top border: [$title_row]"
  [ "${title_row:31:18}" = " Archiving Window " ] || fail "direct: title not centred on row 13: [$title_row]"
  expect_row direct 14 "^$(interior '')\$"
  expect_row direct 15 "^$(interior 'Memory required: 0 bytes')\$"
  expect_row direct 16 "^│Memory available: [1-9][0-9]* bytes +│\$"
  expect_row direct 17 "^$(interior '')\$"
  expect_row direct 18 "^$(interior 'got 3 args: OLDLOG 221226.BK')\$"
  expect_row direct 22 "^└─{78}┘\$"
  expect_row direct 0 "^┌.*Statistics.*┐\$"  # the Statistics window slid to the top
  expect_row direct 1 "Log Filename: BINK.LOG"

  # Colours: the border yellow on blue, the interior light grey on black.
  colours=$(tm capture-pane -p -e -t direct -S 13 -E 14)
  border=$(echo "$colours" | sed -n 1p)
  inside=$(echo "$colours" | sed -n 2p)
  inside=${inside#│}
  inside=${inside%% *}  # the SGR sequences in front of the first interior cell
  has_sgr "$border" 93 || fail "direct: border not yellow"
  has_sgr "$border" 44 || fail "direct: border not on blue"
  has_sgr "$inside" 37 || fail "direct: interior not light grey"
  has_sgr "$inside" 40 || fail "direct: interior not on black"
fi

touch "$work/go-direct"
if wait_for_row direct 21 "^│line 40 "; then
  for i in $(seq 0 7); do
    expect_row direct $((14 + i)) "^$(interior "line $((33 + i))")\$"
  done
  pane direct | grep -Eq "Memory required|got 3 args|line 32 " && fail "direct: the first rows did not scroll away"
fi
finish_demo direct 0

# A failing archiver: the report at row 4, column 20 of the window, still
# on the screen after the program has ended (which moves the picture up to
# make room for the prompt).
touch "$work/go-failing"
start_demo failing 0 3
if wait_for_row failing 18 "LogWeed Shell Error"; then
  error_row=$(row failing 18)
  [ "${error_row:21:48}" = "LogWeed Shell Error: archiver exited with code 3" ] ||
    fail "failing: report not at window row 4, column 20: [$error_row]"
fi
finish_demo failing 11
pane failing | grep -q "│line 40 .*│" || fail "failing: the window is gone after the end"
pane failing | grep -q "LogWeed Shell Error: archiver exited with code 3" ||
  fail "failing: the report is gone after the end"

# Swapping way: a cleared screen, the messages from the top, the archiver's
# output below them.
start_demo swapping 18446744073709551615 0
if wait_for_row swapping 5 "^line 2\$"; then
  expect_row swapping 0 "^\$"
  expect_row swapping 1 "^Memory required: 18446744073709551615 bytes\$"
  expect_row swapping 2 "^Memory available: [1-9][0-9]* bytes\$"
  expect_row swapping 3 "^\$"
  expect_row swapping 4 "^got 3 args: OLDLOG 221226.BK\$"
  pane swapping | grep -q "Statistics" && fail "swapping: the screen was not cleared"
fi
touch "$work/go-swapping"
finish_demo swapping 0

# A stream compressor in the window: its standard error (zstd -v's banner)
# shows there, its output goes into OLDLOG.BK.zst, and the day's file goes.
if command -v zstd >/dev/null 2>&1; then
  mkdir "$work/compressor"
  printf '+ 24 Dec 21:02:11 BINK Begin\r\n: 24 Dec 21:02:14 BINK done\r\n' >"$work/compressor/221226.BK"
  cp "$work/compressor/221226.BK" "$work/expected"
  tm new-session -d -s compressor -x 80 -y 25 -c "$work/compressor" \
    "'$demo' \"$(command -v zstd)\" -v 221226.BK 0; echo \$? >'$work/compressor.rc'; sleep 600"
  # zstd's lines scroll the window's rows; they are looked for anywhere in it.
  pane_has() { pane "$1" | grep -Eq -- "$2"; }
  if poll "$hang_limit" pane_has compressor '^│/\*stdin\*\\ +: *[0-9.]+% +\( +59 B => +[0-9]+ B, /\*stdout\*\\\) +│$'; then
    pane_has compressor '^│\*\*\* Zstandard CLI .* +│$' || fail "compressor: zstd's banner is not in the window"
  else
    fail "compressor: zstd's summary line never showed in the window"
    pane compressor
  fi
  finish_demo compressor 0
  [ -e "$work/compressor/221226.BK" ] && fail "compressor: the day's file is still there"
  zstd -dcq "$work/compressor/OLDLOG.BK.zst" | cmp -s - "$work/expected" ||
    fail "compressor: OLDLOG.BK.zst does not hold the day's file"
else
  fail "zstd is not installed (scripts/deps.sh installs it)"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
