#!/usr/bin/env bash
# With standard output not a terminal (cron, a pipe, CI), status_demo draws
# nothing, writes nothing to standard error and exits 0 immediately: its
# pauses take no time.
#
# Usage: status_demo_pipe.sh PATH-TO-status_demo
set -u
demo=${1:?usage: status_demo_pipe.sh PATH-TO-status_demo}
# shellcheck source=../support/scratch.sh
. "$(dirname "$0")/../support/scratch.sh"
work=$scratch
trap remove_scratch EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

"$demo" --type=DB --archiver="LHA.EXE a" > "$work/file" 2> "$work/err" < /dev/null
status=$?
[[ $status == 0 ]] || fail "to a file: exit code $status"
[[ -s $work/file ]] && fail "to a file: wrote $(wc -c < "$work/file") bytes"
[[ -s $work/err ]] && fail "to a file: wrote to standard error: $(cat "$work/err")"

piped=$("$demo" --exploding=yes 2>&1 < /dev/null | wc -c)
[[ $piped == 0 ]] || fail "to a pipe: wrote $piped bytes"

if ((failures > 0)); then exit 1; fi
echo "nothing drawn without a terminal"
