#!/usr/bin/env bash
# Runs status_demo on a real terminal (a detached tmux pane) and checks the
# pane: texts and box characters in place, some colours, the display
# centred on a larger terminal and its top-left part on a smaller one, the
# terminal usable at the end, and the refusal of a terminal of 40 columns
# or fewer.
#
# Usage: status_demo_tmux.sh PATH-TO-status_demo
# Fails if tmux is missing (scripts/deps.sh installs it).
set -u

demo=${1:?usage: status_demo_tmux.sh PATH-TO-status_demo}
command -v tmux > /dev/null || { echo "FAIL: tmux is not installed (scripts/deps.sh installs it)"; exit 1; }

tmux_name=logweed-screen
# shellcheck source=../support/tmux_session.sh
. "$(dirname "$0")/../support/tmux_session.sh"

# Starts the demo in a fresh session of the given size; after the demo the
# pane reports its exit code and stays, so that what it left can be seen.
start_demo() {
  local cols=$1 rows=$2
  shift 2
  tm kill-session -t demo 2> /dev/null
  rm -f "$work/hold"
  local cmd="'$demo'"
  for arg in "$@"; do cmd+=" '$arg'"; done
  tm new-session -d -s demo -x "$cols" -y "$rows" \
    "$cmd --hold-until='$work/hold' 2>&1; printf DEMO-EXIT=%s \$?; sleep 60"
}

capture() {
  tm capture-pane -p -J -t demo > "$work/text"
  tm capture-pane -p -e -t demo > "$work/escapes"
}

captured_shows() { capture && grep -qF -- "$1" "$work/text"; }

# Polls the pane until a text shows, for at most the hang limit; the
# capture that shows it stays in $work.
wait_for() {
  poll "$hang_limit" captured_shows "$1" && return 0
  fail "timed out waiting for '$1'"
  echo "--- pane ---"
  cat "$work/text"
  return 1
}

row_text() { sed -n "$(($1 + 1))p" "$work/text"; }

# The text at (row, col) of the pane, as many characters as expected.
expect_text() {
  local row=$1 col=$2 want=$3 line
  line=$(row_text "$row")
  local got=${line:$col:${#want}}
  [[ $got == "$want" ]] || fail "row $row col $col: want '$want', got '$got'"
}

# The colours of every cell of a captured row, as SGR codes ("93;44", "5;97;44"
# when blinking), decoded from the pane's escape sequences whatever way tmux
# groups them.
decode_colours() {
  perl -CSD -ne '
    BEGIN { ($fg, $bg, $blink) = (39, 49, 0) }
    chomp;
    my @cells;
    while (length) {
      if (s/^\e\[([0-9;]*)m//) {
        my @p = length $1 ? split(/;/, $1) : (0);
        while (@p) {
          my $p = shift @p;
          if ($p == 0) { ($fg, $bg, $blink) = (39, 49, 0) }
          elsif ($p == 5) { $blink = 1 }
          elsif ($p == 25) { $blink = 0 }
          elsif (($p >= 30 && $p <= 37) || ($p >= 90 && $p <= 97) || $p == 39) { $fg = $p }
          elsif (($p >= 40 && $p <= 47) || ($p >= 100 && $p <= 107) || $p == 49) { $bg = $p }
          elsif ($p == 38 || $p == 48) { my $m = shift @p; splice(@p, 0, $m == 5 ? 1 : 3) }
        }
      } elsif (s/^\e[^A-Za-z]*[A-Za-z]//) {
      } else {
        s/^.//s;
        push @cells, ($blink ? "5;" : "") . "$fg;$bg";
      }
    }
    print join(" ", @cells), "\n";
  ' "$work/escapes" > "$work/colours"
}

# The colours of n cells from (row, col) all equal the expected SGR codes.
expect_colour() {
  local row=$1 col=$2 n=$3 want=$4 got
  got=$(sed -n "$((row + 1))p" "$work/colours" | cut -d' ' -f"$((col + 1))-$((col + n))")
  local expected
  expected=$(printf "$want %.0s" $(seq "$n"))
  [[ "$got " == "$expected" ]] || fail "row $row col $col ($n cells): want $want, got '$got'"
}

# --- 80 by 25: the standard screen -------------------------------------------
start_demo 80 25
if wait_for "Status: Flash done"; then
  decode_colours
  size=$(tm display-message -p -t demo '#{pane_width}x#{pane_height}')
  [[ $size == 80x25 ]] || fail "pane is $size, not 80x25"
  banner="LOGWEED v1.3 Copyright (c) the LOGWEED authors"
  left=$(((80 - ${#banner} - 4) / 2))
  right=$((left + ${#banner} + 3))
  expect_text 0 0 "░░░"
  expect_text 0 "$left" "╔═"
  expect_text 0 "$right" "╗"
  expect_text 1 "$left" "║ $banner ║"
  expect_text 4 "$((left + 6))" "The one-and-only universal log trimmer"
  expect_text 6 "$left" "╚"
  expect_text 11 0 "┌── DESQview: Not Installed ───"
  expect_text 11 35 "Statistics"
  expect_text 11 63 "─ Masking: Off ─┐"
  expect_text 12 0 "│ Log Filename: FD.LOG"
  expect_text 12 51 "Log type: FrontDoor"
  expect_text 13 2 "Current Date: 15/06/93"
  expect_text 13 51 "Log size: 123456 bytes"
  expect_text 14 5 "Save Date: 08/06/93"
  expect_text 14 47 "Trimmed size: Working ..."
  expect_text 15 2 "Days to save: 7"
  expect_text 15 55 "Gain: Working ..."
  expect_text 16 3 "Recalc Date: 09/06/93"
  expect_text 16 50 "Archiving: Off"
  expect_text 17 0 "├$(repeat ─ 34)Activity$(repeat ─ 36)┤"
  expect_text 19 2 "Search: Demo search"
  expect_text 19 50 "Recalc(s): 0"
  expect_text 21 2 "Status: Flash done"
  expect_text 22 0 "└$(repeat ─ 78)┘"
  expect_text 24 0 "$(repeat ░ 80)"
  [[ $(row_text 24) == "$(repeat ░ 80)" ]] || fail "row 24 is not all shade"

  expect_colour 0 0 3 "97;40"                 # background: bright white on black
  expect_colour 0 "$left" 2 "93;44"           # border: yellow on blue
  expect_colour 1 "$((left + 2))" 10 "96;44"  # banner: light cyan
  expect_colour 4 "$((left + 6))" 3 "91;44"   # tagline: light red
  expect_colour 2 "$((left + 1))" 3 "92;44"   # title interior: light green
  expect_colour 1 "$((right + 1))" 2 "90;40"  # shadow: dark grey
  expect_colour 11 3 25 "95;44"               # DESQview box: light magenta
  expect_colour 11 35 10 "96;44"              # "Statistics"
  expect_colour 12 2 13 "93;44"               # labels
  expect_colour 12 16 6 "97;44"               # values: bright white
  expect_colour 14 61 11 "5;97;44"            # "Working ...", blinking
  expect_colour 16 16 8 "5;97;44"             # the flashed Recalc Date ends blinking
  expect_colour 21 10 10 "5;97;44"            # the blinking status text
  cursor=$(tm display-message -p -t demo '#{cursor_flag}')
  [[ $cursor == 0 ]] || fail "the cursor shows while the display is up"
fi
touch "$work/hold"
if wait_for "DEMO-EXIT=0"; then
  decode_colours
  # The prompt comes below the display, which moved up a row to make room.
  expect_text 24 0 "DEMO-EXIT=0"
  expect_text 10 0 "┌── DESQview"
  expect_text 23 0 "$(repeat ░ 80)"
  expect_colour 24 0 11 "39;49"
  cursor=$(tm display-message -p -t demo '#{cursor_flag}')
  [[ $cursor == 1 ]] || fail "the cursor is not shown again after the end"
fi

# --- 100 by 30: a larger terminal, D'Bridge, archiving, masking disabled ------
# The 80 by 25 picture centred: rows 2 to 26, columns 10 to 89; blank around.
start_demo 100 30 --type=DB --name=DBRIDGE.LOG --archiver="LHA.EXE a" --masking=disabled \
  --exploding=no --recalc=9.6.2003 --today=15.6.2003 --save=8.6.2003
if wait_for "Status: Flash done"; then
  decode_colours
  left=$((10 + (80 - ${#banner} - 4) / 2))
  expect_text 2 "$left" "╔"
  expect_text 2 "$((left - 1))" "░"
  expect_text 2 0 "$(repeat " " 10)░"
  expect_text 3 "$((left + 2))" "$banner"
  expect_text 13 10 "┌"
  expect_text 13 68 "─ Masking: Disabled ─┐"
  expect_text 14 61 "Log type: D'Bridge"
  expect_text 15 12 "Current Date: 06/15/103"
  expect_text 18 13 "Recalc Date: 06/09/103"
  expect_text 18 60 "Archiving: LHA.EXE a$(repeat " " 9)│"
  expect_text 24 89 "┘"
  expect_text 26 0 "$(repeat " " 10)$(repeat ░ 80)"
  for row in 0 1 27 28 29; do
    [[ -z $(row_text "$row") ]] || fail "row $row is not blank: '$(row_text "$row")'"
  done
  [[ $(row_text 13) == *┐ ]] || fail "row 13 goes on past the picture: '$(row_text 13)'"
  expect_colour 18 71 18 "97;44"
  expect_colour 14 0 10 "39;49"
fi
touch "$work/hold"
wait_for "DEMO-EXIT=0"

# --- 40 columns or fewer: refused ---------------------------------------------
for width in 40 20; do
  start_demo "$width" 25
  if wait_for "DEMO-EXIT="; then
    grep -qF "Unsupported 40-column video mode -- exiting!" <(tr -d '\n' < "$work/text") ||
      fail "no refusal message on a $width-column terminal"
    grep -qF "DEMO-EXIT=255" <(tr -d '\n' < "$work/text") || fail "a $width-column terminal does not end with 255"
  fi
done

# --- 41 by 20: a smaller terminal shows the top-left part ---------------------
start_demo 41 20
if wait_for "Search: Demo search"; then
  expect_text 0 0 "$(repeat ░ 15)╔"
  expect_text 11 0 "┌── DESQview: Not Installed ───────Statis"
  expect_text 19 0 "│ Search: Demo search"
fi
touch "$work/hold"
wait_for "DEMO-EXIT=0"

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all terminal checks passed"
