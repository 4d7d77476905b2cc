# Sourced by the tests that run a program on a real terminal: a private tmux
# server on the socket "$tmux_name-PID", driven with tm; a scratch directory
# $work, removed with the server at exit; fail and $failures for the checks;
# polling the panes until expected output appears; logweed_command for the
# command line of a run with the clock pinned. Set tmux_name first, and
# tmux_conf_extra (lines) if needed.
export LC_ALL=C.UTF-8 TERM=xterm-256color
# shellcheck source=scratch.sh
. "$(dirname "${BASH_SOURCE[0]}")/scratch.sh"
work=$scratch
socket="${tmux_name:?set tmux_name before sourcing}-$$"
# The server stays when a test kills its last session to start the next
# one: otherwise the next command may reach a server that is just exiting
# ("server exited unexpectedly").
{
  echo 'set -s exit-empty off'
  echo 'set -g status off'
  echo 'set -g default-terminal screen'
  [[ -n ${tmux_conf_extra:-} ]] && printf '%s\n' "$tmux_conf_extra"
} > "$work/tmux.conf"

tm() { tmux -u -L "$socket" -f "$work/tmux.conf" "$@"; }
cleanup() {
  tm kill-server 2> /dev/null
  remove_scratch
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

repeat() { local s="" _; for _ in $(seq "$2"); do s+=$1; done; printf '%s' "$s"; }

# How long a wait polls for the screen state it waits for: long enough that
# only a run that hangs fails it, on a loaded machine and in a sanitized build.
hang_limit=30

# poll SECONDS COMMAND...: runs the command every 0.1 s until it succeeds,
# for at most about that long; fails when it never does.
poll() {
  local tries=$(($1 * 10)) _
  shift
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# The command that runs in a pane and then stays, showing the command's
# exit code in the pane title: the title is set through the same terminal,
# so once it shows, tmux has taken in all that the command wrote.
reporting_exit() { printf '%s; printf '\''\\033]2;logweed-exit=%%s\\007'\'' $?; sleep 120' "$1"; }

exit_shown() {
  local title
  title=$(tm display-message -p -t "$1" '#{pane_title}')
  [[ $title == logweed-exit=* ]] || return 1
  exit_code=${title#logweed-exit=}
}

# wait_for_exit SESSION SECONDS WHAT: polls the title of a pane started with
# reporting_exit until the command has ended, and sets exit_code.
wait_for_exit() {
  poll "$2" exit_shown "$1" && return 0
  fail "$3: logweed did not end within $2 seconds"
  tm capture-pane -p -t "$1"
  return 1
}

pane_shows() { tm capture-pane -p -t "$1" | grep -qF -- "$2"; }

# wait_for_state SESSION WHAT COMMAND...: polls until the command succeeds, for
# at most the hang limit; fails, showing the pane, when it never does.
wait_for_state() {
  local session=$1 what=$2
  shift 2
  poll "$hang_limit" "$@" && return 0
  fail "$what: timed out"
  tm capture-pane -p -t "$session"
  return 1
}

# The terminal's own modes, as the program leaves them in the pane's tty
# (stty -a of it): tty_mode SESSION MODE succeeds when MODE (echo, -echo,
# icanon...) is set.
tty_mode() {
  local tty
  tty=$(tm display-message -p -t "$1" '#{pane_tty}')
  stty -a -F "$tty" | tr ' ;' '\n\n' | grep -qx -- "$2"
}

# wait_for_text SESSION TEXT WHAT: polls the pane until the text shows, for
# at most the hang limit.
wait_for_text() {
  poll "$hang_limit" pane_shows "$1" "$2" && return 0
  fail "$3: timed out waiting for '$2'"
  tm capture-pane -p -t "$1"
  return 1
}

# shellcheck source=pinned_clock.sh
. "$(dirname "${BASH_SOURCE[0]}")/pinned_clock.sh"

# The command that runs $logweed in a scratch directory, the clock frozen at
# $today: logweed_command DIR [ENV-WORD...] -- ARG...; the words before "--"
# go to env first (TERM=dumb, -u TERM).
logweed_command() {
  local dir=$1
  shift
  printf "cd '%s' && %s" "$dir" "$(program_command "$dir" "$@")"
}

# A script that runs the same with the program in its place (exec): an
# interactive shell whose job it is learns of a stop (Ctrl-Z) only once the
# program itself has stopped. logweed_script FILE DIR [ENV-WORD...] -- ARG...
logweed_script() {
  local file=$1 dir=$2
  shift 2
  printf "#!/bin/sh\ncd '%s' || exit\nexec %s\n" "$dir" "$(program_command "$dir" "$@")" > "$file"
  chmod +x "$file"
}

# env, the variables and $logweed with its arguments, each word quoted.
program_command() {
  local dir=$1
  shift
  local cmd="env"
  while [[ $1 != -- ]]; do
    cmd+=" '$1'"
    shift
  done
  shift
  cmd+=" PATH='$dir/bin:/usr/bin:/bin' TZ=Europe/Berlin"
  local word
  pinned_clock "$today"
  for word in "${clock_env[@]}"; do cmd+=" '$word'"; done
  cmd+=" '$logweed'"
  for word in "$@"; do cmd+=" '$word'"; done
  printf '%s' "$cmd"
}
