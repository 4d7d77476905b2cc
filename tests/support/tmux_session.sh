# Sourced by the tests that run a program on a real terminal: a tmux server
# of the test's own on the socket "$tmux_name-PID", driven with tm; a scratch
# directory $work, removed with the server at exit; fail and $failures for
# the checks; logweed_command for the command line of a run. Set tmux_name
# first, and tmux_conf_extra (lines) if needed.
export LC_ALL=C.UTF-8 TERM=xterm-256color
work=$(mktemp -d)
socket="${tmux_name:?set tmux_name before sourcing}-$$"
{
  echo 'set -g status off'
  echo 'set -g default-terminal screen'
  [[ -n ${tmux_conf_extra:-} ]] && printf '%s\n' "$tmux_conf_extra"
} > "$work/tmux.conf"

tm() { tmux -u -L "$socket" -f "$work/tmux.conf" "$@"; }
cleanup() {
  tm kill-server 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The command that runs $logweed in a scratch directory, the clock frozen at
# $today: logweed_command DIR [ENV-WORD...] -- ARG...; the words before "--"
# go to env first (TERM=dumb, -u TERM).
logweed_command() {
  local dir=$1
  shift
  local envs=""
  while [[ $1 != -- ]]; do
    envs+=" '$1'"
    shift
  done
  shift
  local cmd="cd '$dir' && env$envs PATH='$dir/bin:/usr/bin:/bin' TZ=Europe/Berlin"
  cmd+=" FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f '$today' '$logweed'"
  local arg
  for arg in "$@"; do cmd+=" '$arg'"; done
  printf '%s' "$cmd"
}
