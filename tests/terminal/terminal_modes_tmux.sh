#!/usr/bin/env bash
# Runs the real logweed binary on a real terminal, a detached tmux pane, with
# the clock frozen at 22 December 2026, 12:00, and checks its interaction
# with the terminal around the display:
#
#   keys           keys and 15 Enters typed during a run: no echo, the final
#                  picture the same as that of a run nobody typed into
#   no display     TERM=dumb, TERM empty, TERM unset: nothing drawn, as
#                  without a terminal
#   line drawing   a non-UTF-8 locale: box lines and shades in the VT100
#                  line-drawing set, no byte beyond ASCII
#   suspend        Ctrl-Z in an interactive shell gives the terminal back
#                  (cursor shown, echo on, the prompt below the display);
#                  after fg the whole display is drawn again
#   interrupt      Ctrl-C during the display: exit code 130, echo on again
#   search row     FrontDoor logs with a year of three and of four digits:
#                  the Recalc(s) label stays intact
#   prompt         after a stop, an error stop, a wrong command line and
#                  --help: the shell's prompt on a line of its own below
#                  the program's last lines, which stay intact
#
# Usage: terminal_modes_tmux.sh PATH-TO-logweed
#   LOGWEED_LIBFAKETIME  the libfaketime that pins the clock (CMake sets it)
# Fails when tmux, libfaketime or an interactive /bin/sh is missing.
set -u

logweed=${1:?usage: terminal_modes_tmux.sh PATH-TO-logweed}
command -v tmux > /dev/null || { echo "FAIL: tmux is not installed"; exit 1; }
[[ -x $logweed ]] || { echo "FAIL: no program at $logweed"; exit 1; }
logweed=$(cd "$(dirname "$logweed")" && pwd)/$(basename "$logweed")

tmux_name=logweed-modes
tmux_conf_extra='set -g default-shell /bin/sh
set -g history-limit 100'
# shellcheck source=../support/tmux_session.sh
. "$(dirname "$0")/../support/tmux_session.sh"
require_pinned_clock

today="2026-12-22 12:00:00"

# A BinkleyTerm log of 13 to 22 December; the trim keeps 15 December on.
bk_log() {
  local day
  for day in 13 14 15 16 17 18 19 20 21 22; do
    printf '+ %s Dec 10:00:00 BINK line one of the %s\n' "$day" "$day"
    printf '  %s Dec 10:00:01 BINK line two of the %s\n' "$day" "$day"
  done
}

# A FrontDoor log whose headers write the year as given (126 or 2026).
fd_log() {
  local year=$1
  printf '\n'
  printf -- '----------  Sun 13 Dec %s, FrontDoor 2.26\n+ 10:00:00  Old a\n' "$year"
  printf -- '----------  Mon 14 Dec %s, FrontDoor 2.26\n+ 10:00:00  Old b\n' "$year"
  printf -- '----------  Tue 15 Dec %s, FrontDoor 2.26\n+ 00:01:00  First kept\n' "$year"
  printf -- '----------  Tue 22 Dec %s, FrontDoor 2.26\n+ 09:00:00  Today\n' "$year"
}

# A scratch directory with LOGWEED.CFG (the lines given) and an archiver in
# bin/ that shows a line and then waits until the test lets it end.
make_scratch() {
  local dir=$work/$1
  shift
  mkdir -p "$dir/bin"
  printf '%s\n' "ARCHIVER packer" "$@" > "$dir/LOGWEED.CFG"
  printf '#!/bin/sh\necho "packer waiting"\nwhile [ ! -e "%s/release" ]; do sleep 0.05; done\n' "$dir" \
    > "$dir/bin/packer"
  chmod +x "$dir/bin/packer"
  bk_log > "$dir/BK.LOG"
}

# Runs logweed in a fresh pane of 80 by 26, so that the prompt row below the
# display needs no scrolling; once it has ended, the pane title reports its
# exit code and the pane stays. With a file named in $go, logweed starts only
# once that file exists.
start_run() {
  local dir=$1
  shift
  tm kill-session -t run 2> /dev/null
  local wait_go=""
  [[ -n ${go:-} ]] && wait_go="while [ ! -e '$go' ]; do sleep 0.05; done; "
  tm new-session -d -s run -x 80 -y 26 "$(reporting_exit "$wait_go$(logweed_command "$dir" "$@")")"
}

pane() { tm display-message -p -t run "$1"; }
text() { tm capture-pane -p -t run; }
picture() { tm capture-pane -p -e -N -S - -t run; }

# Polls until logweed has ended, for at most about 30 seconds.
wait_for_run_exit() { wait_for_exit run 30 "$case_name"; }

# Polls until the pane shows a text, for at most the hang limit.
wait_for_run_text() { wait_for_text run "$1" "$case_name"; }

row_text() { text | sed -n "$(($1 + 1))p"; }

cursor_hidden() { [[ $(pane '#{cursor_flag}') == 0 ]]; }
# The interactive shell waits for a command: the cursor shown, behind its
# prompt at the start of the cursor's row.
prompt_shown() {
  local x y
  read -r x y < <(pane '#{cursor_x} #{cursor_y}')
  [[ $(pane '#{cursor_flag}') == 1 && $x == 2 && $(row_text "$y") == '$'* ]]
}
# stty -a has written its whole report to the file: its last part, the
# control characters' modes, is there.
stty_reported() { grep -qE '(^| )-?echoctl( |$)' "$1" 2> /dev/null; }
expect_row() {
  local row=$1 col=$2 want=$3 line
  line=$(row_text "$row")
  [[ ${line:$col:${#want}} == "$want" ]] || fail "$case_name: row $row col $col: want '$want', got '${line:$col:${#want}}'"
}

# --- keys typed during a run ------------------------------------------------------
case_name=reference
make_scratch reference
start_run "$work/reference" -- 7 BK.LOG BK
if wait_for_run_exit; then
  [[ $exit_code == 0 ]] || fail "reference: exit code $exit_code"
  picture > "$work/reference.picture"
fi

case_name=keys
make_scratch keys
start_run "$work/keys" -- 7 BK.LOG BK
if wait_for_run_text "Statistics"; then
  tm send-keys -t run -l "typed while it runs"
  for _ in $(seq 15); do tm send-keys -t run Enter; done
  if wait_for_run_exit; then
    [[ $exit_code == 0 ]] || fail "keys: exit code $exit_code"
    picture > "$work/keys.picture"
    text | grep -qF "typed while" && fail "keys: the typed keys show on the terminal"
    [[ $(pane '#{history_size}') == 0 ]] || fail "keys: the terminal scrolled"
    expect_row 22 0 "└$(repeat ─ 78)┘"
    expect_row 21 0 "│ Status: All files closed."
    cmp -s "$work/reference.picture" "$work/keys.picture" ||
      fail "keys: the final picture differs from that of a run nobody typed into: $(diff "$work/reference.picture" "$work/keys.picture" | head -6)"
  fi
fi

# --- terminals that cannot show the display ---------------------------------------
for how in "TERM=dumb" "TERM=" "-u TERM"; do
  case_name="no display ($how)"
  make_scratch nodisplay
  # shellcheck disable=SC2086  # "-u TERM" is two words for env
  start_run "$work/nodisplay" $how -- 7 BK.LOG BK
  if wait_for_run_exit; then
    [[ $exit_code == 0 ]] || fail "$case_name: exit code $exit_code"
    [[ -z $(text | tr -d ' \n') ]] || fail "$case_name: the pane shows: $(text | grep -v '^ *$' | head -3)"
    [[ $(pane '#{cursor_x} #{cursor_y}') == "0 0" ]] || fail "$case_name: something was written, the cursor moved"
    head -n 1 "$work/nodisplay/BK.LOG" | grep -q '^+ 15 Dec ' || fail "$case_name: the log was not trimmed"
  fi
  rm -rf "$work/nodisplay"
done

# --- a locale that is not UTF-8: VT100 line drawing --------------------------------
for how in "LC_ALL=C" "-u LC_ALL LANG=C"; do
  case_name="line drawing ($how)"
  make_scratch linedrawing
  go=$work/linedrawing/go
  # shellcheck disable=SC2086
  start_run "$work/linedrawing" $how -- 7 BK.LOG BK
  tm pipe-pane -o -t run "cat > '$work/linedrawing/bytes'"
  touch "$go"
  unset go
  if wait_for_run_exit; then
    [[ $exit_code == 0 ]] || fail "$case_name: exit code $exit_code"
    bytes=$work/linedrawing/bytes
    LC_ALL=C grep -qaP '\x1b\(0' "$bytes" || fail "$case_name: the line-drawing set is never selected"
    LC_ALL=C grep -qaP '[\x80-\xff]' "$bytes" && fail "$case_name: bytes beyond ASCII were written"
    # tmux shows them as line drawing: capture-pane marks the cells with SO.
    tm capture-pane -p -e -t run | grep -qaF $'\x0eqqqq' ||
      fail "$case_name: the pane shows no box corner in the line-drawing set"
    expect_row 11 0 "lqq DESQview: Not Installed qqq"
    expect_row 22 0 "m$(repeat q 78)j"
    expect_row 24 0 "$(repeat a 80)"
    expect_row 12 2 "Log Filename: BK.LOG"
  fi
  tm pipe-pane -t run
  rm -rf "$work/linedrawing"
done

# --- Ctrl-Z and fg in an interactive shell -------------------------------------------
case_name=suspend
make_scratch suspend "MEMORY 0" "EXPLODING NO"
tm kill-session -t run 2> /dev/null
# A short command, so that the shell's "Stopped" line takes one row.
logweed_script "$work/suspend/run" "$work/suspend" -- /a 7 BK.LOG BK
tm new-session -d -s run -x 80 -y 25 "cd '$work/suspend' && env PS1='$ ' /bin/sh -i"
wait_for_run_text '$'
tm send-keys -t run -l "clear; ./run"
tm send-keys -t run Enter
if wait_for_run_text "packer waiting" &&
  wait_for_state run "suspend: the cursor shows while the display is up" cursor_hidden; then
  tm capture-pane -p -e -t run > "$work/suspend.before"
  tm send-keys -t run C-z
  if wait_for_run_text "Stopped" && wait_for_state run "suspend: the shell's prompt after Stopped" prompt_shown; then
    [[ $(pane '#{cursor_flag}') == 1 ]] || fail "suspend: the cursor is hidden while the program is stopped"
    read -r cursor_y < <(pane '#{cursor_y}')
    [[ $cursor_y == 24 ]] || fail "suspend: the prompt is on row $cursor_y, not below the display"
    text | sed -n 1,22p | grep -q 'Stopped' && fail "suspend: the shell wrote into the display"
    tm send-keys -t run -l "stty -a > '$work/suspend/stty'"
    tm send-keys -t run Enter
    wait_for_run_text "stty -a" || fail "suspend: the shell's command line does not echo"
    if wait_for_state run "suspend: stty's report" stty_reported "$work/suspend/stty"; then
      grep -qx -- '-echo' < <(tr ' ;' '\n\n' < "$work/suspend/stty") &&
        fail "suspend: the terminal was left without echo"
    fi
    tm send-keys -t run -l "fg"
    tm send-keys -t run Enter
    # The whole display again, as it was before Ctrl-Z.
    drawn_again() {
      tm capture-pane -p -e -t run > "$work/suspend.after"
      cmp -s "$work/suspend.before" "$work/suspend.after"
    }
    poll "$hang_limit" drawn_again ||
      fail "suspend: after fg the display is not drawn whole again: $(tm capture-pane -p -t run | grep -n 'Stopped\|stty\|fg' | head -3)"
    [[ $(pane '#{cursor_flag}') == 0 ]] || fail "suspend: the cursor shows again after fg"
    # The display's modes again: keys typed now do not echo.
    wait_for_state run "suspend: keys echo again after fg" tty_mode run -echo
    tm send-keys -t run -l "typed after fg"
    text | grep -qF "typed after fg" && fail "suspend: keys echo again after fg"
    tm send-keys -t run C-u  # the typed line, not for the shell
  fi
fi
touch "$work/suspend/release"
tm send-keys -t run -l 'echo "run-exit=$?"'
tm send-keys -t run Enter
if wait_for_run_text "run-exit="; then
  text | grep -qF "run-exit=0" || fail "suspend: $(text | grep -o 'run-exit=[0-9]*')"
  [[ $(pane '#{cursor_flag}') == 1 ]] || fail "suspend: the cursor is hidden after the end"
fi

# --- Ctrl-C during the display: the terminal's modes restored too -----------------
case_name=interrupt
make_scratch interrupt
logweed_script "$work/interrupt/run" "$work/interrupt" -- 7 BK.LOG BK
tm kill-session -t run 2> /dev/null
tm new-session -d -s run -x 80 -y 25 "cd '$work/interrupt' && env PS1='$ ' /bin/sh -i"
wait_for_run_text '$'
tm send-keys -t run -l "clear; ./run"
tm send-keys -t run Enter
if wait_for_run_text "Statistics"; then
  tm send-keys -t run C-c
  # The shell's prompt once the program has ended.
  wait_for_state run "interrupt: the shell's prompt after Ctrl-C" prompt_shown
  tm send-keys -t run -l 'echo "run-exit=$?"'
  tm send-keys -t run Enter
  if wait_for_run_text "run-exit="; then
    text | grep -qF "run-exit=130" || fail "interrupt: $(text | grep -o 'run-exit=[0-9]*')"
    [[ $(pane '#{cursor_flag}') == 1 ]] || fail "interrupt: the cursor is hidden after Ctrl-C"
    tm send-keys -t run -l "stty -a > '$work/interrupt/stty'"
    tm send-keys -t run Enter
    if wait_for_state run "interrupt: stty's report" stty_reported "$work/interrupt/stty"; then
      grep -qx -- '-echo' < <(tr ' ;' '\n\n' < "$work/interrupt/stty") &&
        fail "interrupt: the terminal was left without echo"
    fi
  fi
fi

# --- the Search row of FrontDoor logs ------------------------------------------------
for year in 126 2026; do
  case_name="search row ($year)"
  make_scratch "fd$year" "EXPLODING NO"
  fd_log "$year" > "$work/fd$year/FD.LOG"
  start_run "$work/fd$year" -- 7 FD.LOG FD
  if wait_for_run_exit; then
    [[ $exit_code == 0 ]] || fail "$case_name: exit code $exit_code"
    line=$(tm capture-pane -p -S - -t run | grep -m1 'Search: ')
    [[ $line == "│ Search: Found at Tue 15 Dec $year"*"Recalc(s): 0"* ]] ||
      fail "$case_name: the Search row reads '$line'"
    head -n 1 "$work/fd$year/FD.LOG" | grep -qF -- "----------  Tue 15 Dec $year" ||
      fail "$case_name: the log was not trimmed at 15 December"
  fi
done

# --- the shell's prompt after a stop ---------------------------------------------
# The program's last lines, then what a shell prints as its prompt: the lines
# whole, the prompt on a line of its own below them, the cursor behind it.
# On the pane's size and on a larger one, where the display stands centred.
prompt_after() {
  local cols=$1 rows=$2 want=$3
  shift 3
  tm kill-session -t run 2> /dev/null
  tm new-session -d -s run -x "$cols" -y "$rows" \
    "$(logweed_command "$work/prompt" -- "$@"); e=\$?; printf 'PROMPT\$ '; printf '\\033]2;logweed-exit=%s\\007' \$e; sleep 120"
  wait_for_run_exit || return
  local all last n
  all=$(tm capture-pane -p -S - -t run)  # less the empty rows below
  last=$(printf '%s\n' "$all" | tail -n 1)
  [[ $last == 'PROMPT$' ]] || fail "$case_name: the prompt shares its line: '$last'"
  n=$(printf '%s\n' "$want" | wc -l)
  [[ $(printf '%s\n' "$all" | tail -n "$((n + 1))" | head -n "$n") == "$want" ]] ||
    fail "$case_name: the lines above the prompt are not the program's last lines whole: $(printf '%s\n' "$all" | tail -n "$((n + 1))")"
  [[ $(pane '#{cursor_x}') == 8 ]] || fail "$case_name: the cursor is not behind the prompt"
  [[ $(text | grep -c 'PROMPT') == 1 ]] || fail "$case_name: the prompt shows more than once"
}
mkdir -p "$work/prompt/bin"
printf 'ARCHIVER packer\n' > "$work/prompt/LOGWEED.CFG"
printf '#!/bin/sh\n' > "$work/prompt/bin/packer"
chmod +x "$work/prompt/bin/packer"
for size in "80 25" "100 35"; do
  read -r cols rows <<< "$size"
  printf '+ 01 Dec 10:00:00 BINK old\n+ 02 Dec 10:00:00 BINK old\n' > "$work/prompt/BK.LOG"
  case_name="prompt after the stop of an old log (${cols}x$rows)"
  prompt_after "$cols" "$rows" "
You are trying to trim your log from 15 Dec when the last time it
was written to was 02 Dec." 7 BK.LOG BK
  [[ ${exit_code:-} == 0 ]] || fail "$case_name: exit code ${exit_code:-none}"
  case_name="prompt after an error stop (${cols}x$rows)"
  prompt_after "$cols" "$rows" "logweed: NOSUCH.LOG in $(cd "$work/prompt" && pwd -P): No such file or directory" \
    7 NOSUCH.LOG BK
  [[ ${exit_code:-} == 1 ]] || fail "$case_name: exit code ${exit_code:-none}"
  text | grep -q "Error: The log file specified doesn't exist.\$" || fail "$case_name: no error line"
  case_name="prompt after a wrong command line (${cols}x$rows)"
  prompt_after "$cols" "$rows" 'logweed: "14d" is no number of days; DAYS is 0 to 32767 in digits' 14d BK.LOG BK
  [[ ${exit_code:-} == 64 ]] || fail "$case_name: exit code ${exit_code:-none}"
  case_name="prompt after --help (${cols}x$rows)"
  # The line is the display's own, in its centred columns.
  left=$(printf '%*s' $(((cols - 80) / 2)) '')
  prompt_after "$cols" "$rows" "${left}Also: -a like /a, --dry-run, --help, --version; see logweed(1)." --help
  [[ ${exit_code:-} == 0 ]] || fail "$case_name: exit code ${exit_code:-none}"
done

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all terminal mode checks passed"
