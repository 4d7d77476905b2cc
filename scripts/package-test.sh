#!/usr/bin/env bash
# Builds the Debian package as the README tells, checks it with lintian
# (any warning or error fails) and for the hardening of its binary,
# installs it with apt-get, checks the installed program, manual page and
# examples with real trims, and removes it again.
# Needs root (or sudo): it installs what it needs on a fresh Debian 12
# machine and installs and removes the package logweed itself.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "$0: run this as root (there is no sudo here)" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive

# What building and checking the package needs.
packages=(cmake ninja-build g++ dpkg-dev man-db faketime zip unzip lintian python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

failures=0
check() {  # check DESCRIPTION COMMAND...: runs the command, reports the result
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    failures=$((failures + 1))
  fi
}

work=$(mktemp -d /tmp/logweed-package-XXXXXX)
installed_here=0
cleanup() {
  if [ "$installed_here" -eq 1 ]; then
    $sudo apt-get remove -y -qq logweed >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# 1. The package, built with the README's commands and no flags of the
# caller's (the empty ones clear what an earlier configure left in the
# cache): the Release build hardens the binary by itself.
build=$repo/build-deb
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLOGWEED_TESTS=OFF \
  -DCMAKE_CXX_FLAGS= -DCMAKE_EXE_LINKER_FLAGS= >/dev/null
cmake --build "$build" ${LOGWEED_JOBS:+-j "$LOGWEED_JOBS"} >/dev/null
rm -f "$build"/logweed_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/logweed_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAILED: cpack made no single logweed_*.deb"; exit 1; }
deb=${debs[0]}
echo "== $deb"
field() { dpkg-deb -f "$deb" "$1"; }
check "package name logweed" test "$(field Package)" = logweed
check "version 1.3" test "$(field Version)" = 1.3
check "section utils" test "$(field Section)" = utils
check "maintainer set" test -n "$(field Maintainer)"
check "description set" test -n "$(field Description)"
check "depends on libc6 and libstdc++6" \
  bash -c '[[ "$1" == *libc6* && "$1" == *libstdc++6* ]]' _ "$(field Depends)"
check "suggests an archiver" test "$(field Suggests)" = "zip | p7zip-full | arj | xz-utils"
check "the description names the husky tossers hpt and htick" \
  bash -c '[[ "$1" == *hpt* && "$1" == *htick* ]]' _ "$(field Description)"

# lintian's every warning and error fails the test, and each is printed;
# its notes (I:) are printed too. Run as root it says so first: that line
# is no finding.
set +e
lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.txt" 2>&1
lintian_rc=$?
set -e
grep -v '^running with root privileges is not recommended!$' "$work/lintian.txt" >"$work/lintian.tags" || true
if [ -s "$work/lintian.tags" ]; then
  echo "lintian says:"
  sed 's/^/  /' "$work/lintian.tags"
fi
check "lintian finds no warning or error" \
  bash -c '[ "$1" -eq 0 ] && ! grep -q "^[EW]: " "$2"' _ "$lintian_rc" "$work/lintian.tags"
check "lintian gives no hardening tag" bash -c '! grep -q "hardening-" "$1"' _ "$work/lintian.tags"

# The binary's hardening, looked at directly: compiled with
# _FORTIFY_SOURCE (every source of the program), linked as a
# position-independent executable with its relocations read-only and bound
# at start.
binary=$work/deb/usr/bin/logweed
dpkg-deb -x "$deb" "$work/deb"
check "every source of the program is compiled with -D_FORTIFY_SOURCE=3" \
  python3 -c '
import json, sys
commands = [c for c in json.load(open(sys.argv[1])) if "/src/" in c["file"]]
unfortified = [c["file"] for c in commands if "-D_FORTIFY_SOURCE=3" not in c["command"].split()]
for f in unfortified: print("not fortified: " + f)
sys.exit(0 if commands and not unfortified else 1)' "$build/compile_commands.json"
check "the binary is position-independent" bash -c 'readelf -h "$1" | grep -q "Type: *DYN"' _ "$binary"
check "the binary binds its symbols at start (BIND_NOW)" \
  bash -c 'readelf -d "$1" | grep -q "(FLAGS) *BIND_NOW"' _ "$binary"
check "the binary has a read-only relocation segment (GNU_RELRO)" \
  bash -c 'readelf -lW "$1" | grep -q "GNU_RELRO"' _ "$binary"
check "the binary uses the stack protector" bash -c 'readelf --dyn-syms -W "$1" | grep -q "__stack_chk_fail"' _ "$binary"

# 2. Installed with apt-get. Minimal images tell dpkg to leave out manual
# pages and documentation; this package's own are let in all the same.
reinstall=()
dpkg-query -W -f='${Status}' logweed 2>/dev/null | grep -q "install ok installed" && reinstall=(--reinstall)
(cd "$build" && $sudo apt-get install -y -qq "${reinstall[@]}" \
  -o Dpkg::Options::=--path-include=/usr/share/man/man1/logweed.1.gz \
  -o Dpkg::Options::=--path-include='/usr/share/doc/logweed/*' \
  "./$(basename "$deb")" >/dev/null)
installed_here=1
docs=/usr/share/doc/logweed
examples=$docs/examples

# /usr/bin and /usr/share/man by name: a copy installed from source under
# /usr/local may come first along PATH and MANPATH.
check "logweed is found along PATH" bash -c "command -v logweed >/dev/null"
check "/usr/bin/logweed --version prints LOGWEED 1.3" test "$(/usr/bin/logweed --version)" = "LOGWEED 1.3"
check "man -w finds logweed(1)" bash -c 'man -aw logweed | grep -qx /usr/share/man/man1/logweed.1.gz'
man_err=$(MANWIDTH=80 man --warnings /usr/share/man/man1/logweed.1.gz 2>&1 >"$work/man.txt") || true
check "the manual page renders without warnings" test -z "$man_err"
check "the manual page has its sections" \
  bash -c 'for s in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES ENVIRONMENT EXAMPLES "SEE ALSO"; do
             grep -qx "$s" "$1" || { echo "missing section $s"; exit 1; }; done' _ "$work/man.txt"
for f in README.md RELIABILITY.md PERFORMANCE.md CHANGELOG.md DEVELOPING.md doc/status-screen.svg \
         examples/zip/LOGWEED.CFG examples/7z/LOGWEED.CFG examples/arj/LOGWEED.CFG \
         examples/gzip/LOGWEED.CFG examples/xz/LOGWEED.CFG \
         examples/LOGWEED.MSK examples/logweed.service examples/logweed.timer examples/logweed.cron \
         examples/demo/BINKD.LOG; do
  check "installed $docs/$f" test -s "$docs/$f"
done
# A first run without LOGWEED.CFG names the examples where the package
# put them (the build was configured for /usr/local; cpack moves it to /usr).
unconfigured=$work/unconfigured
mkdir "$unconfigured"
missing_rc=0
missing=$(cd "$unconfigured" && env -i PATH=/usr/bin:/bin /usr/bin/logweed XX 2>&1) || missing_rc=$?
check "a run without LOGWEED.CFG exits with code 5" test "$missing_rc" -eq 5
check "it names the examples in $examples" test "$missing" = "Error: Could not find configuration file LOGWEED.CFG!
logweed: LOGWEED.CFG not found in the current directory $unconfigured or along PATH in /usr/bin, /bin; the examples, to copy into the current directory, are $examples/ARCHIVER/LOGWEED.CFG for ARCHIVER zip, 7z, arj, gzip or xz"

# 3. A real trim with the installed files. The example log ends on
# 20 December 2026; the clock is pinned there. Keeping 7 days keeps
# 13 December on; the rest goes into 2012126.BK and OLDLOG.zip.
export FAKETIME_DONT_FAKE_MONOTONIC=1
when='2026-12-20 23:30:00'
log=$examples/demo/BINKD.LOG

# Checks a trimmed log against the original: the kept part is the
# original from the first line of the save date on, the program's entries
# follow it, and OLDLOG.zip holds exactly the lines before.
check_trim() {  # check_trim DIR LOGNAME SAVEDAY ARCHIVE
  local dir=$1 name=$2 day=$3 archive=$4
  local first original_lines kept_lines
  first=$(grep -n -m1 "^. $day " "$log" | cut -d: -f1)
  original_lines=$(wc -l <"$log")
  kept_lines=$((original_lines - first + 1))
  check "$name: fewer lines than before" test "$(wc -l <"$dir/$name")" -lt "$original_lines"
  check "$name: starts with the first line of $day" \
    cmp -s <(head -n "$kept_lines" "$dir/$name" | tr -d '\r') <(tail -n "+$first" "$log")
  check "$name: ends with the LWEED entries" \
    bash -c 'tail -n +"$2" "$1" | tr -d "\r" | grep -q "^# .. ... ..:..:.. LWEED Version 1.3; processing log file \.\.\.$" &&
             tail -n 1 "$1" | tr -d "\r" | grep -q "^# .. ... ..:..:.. LWEED Log trimming saved [0-9]* bytes, [0-9]*%$"' \
    _ "$dir/$name" "$((kept_lines + 1))"
  check "$name: OLDLOG.zip holds $archive" bash -c 'unzip -Z1 "$1/OLDLOG.zip" | grep -qx "$2"' _ "$dir" "$archive"
  check "$name: $archive holds exactly the lines before $day" \
    cmp -s <(unzip -p "$dir/OLDLOG.zip" "$archive" | tr -d '\r') <(head -n "$((first - 1))" "$log")
  check "$name: no work file left behind" bash -c 'shopt -s nullglob; f=("$1"/TMP*); [ ${#f[@]} -eq 0 ]' _ "$dir"
}

plain=$work/plain
mkdir "$plain"
cp "$log" "$plain/BINKD.LOG"
cp "$examples/zip/LOGWEED.CFG" "$plain/LOGWEED.CFG"
# Run as root, logweed works as the log's owner: in a directory of the
# owner's, on the way to which the owner may pass.
chown nobody:nogroup "$plain" "$plain/BINKD.LOG" 2>/dev/null && chmod o+x "$work" || true
chmod 640 "$plain/BINKD.LOG"
owner_before=$(stat -c '%U:%G %a' "$plain/BINKD.LOG")
set +e
(cd "$plain" && faketime -f "$when" /usr/bin/logweed /a 7 BINKD.LOG BK </dev/null >"$work/plain.out" 2>"$work/plain.err")
rc=$?
set -e
check "the trim exits with 0" test "$rc" -eq 0
check_trim "$plain" BINKD.LOG "13 Dec" 2012126.BK
check "the log keeps its owner and permission bits" test "$(stat -c '%U:%G %a' "$plain/BINKD.LOG")" = "$owner_before"

# 4. The cron example's command line, run as cron runs it: a short PATH,
# no terminal, the directory changed to the log's. The log directory
# /var/log/binkd becomes a scratch directory.
cron_dir=$work/cron/binkd
mkdir -p "$cron_dir"
cp "$log" "$cron_dir/binkd.log"
cp "$examples/zip/LOGWEED.CFG" "$cron_dir/LOGWEED.CFG"
cron_line=$(grep -v '^[[:space:]]*#' "$examples/logweed.cron" | grep -v '^[[:space:]]*$')
check "the cron example has one job line" test "$(printf '%s\n' "$cron_line" | wc -l)" -eq 1
cron_command=$(printf '%s\n' "$cron_line" | cut -d' ' -f6-)
check "the cron job runs at 03:30" test "$(printf '%s\n' "$cron_line" | cut -d' ' -f1-5)" = "30 3 * * *"
cron_command=${cron_command//\/var\/log\/binkd/$cron_dir}
set +e
env -i PATH=/usr/bin:/bin HOME=/ SHELL=/bin/sh FAKETIME_DONT_FAKE_MONOTONIC=1 \
  faketime -f "$when" /bin/sh -c "$cron_command" </dev/null >"$work/cron.out" 2>"$work/cron.err"
rc=$?
set -e
check "the cron command exits with 0" test "$rc" -eq 0
check "the cron command prints nothing, so cron mails nothing" test ! -s "$work/cron.out" -a ! -s "$work/cron.err"
check_trim "$cron_dir" binkd.log "06 Dec" 2012126.BK

# 5. The systemd service's command line, in its working directory.
service=$examples/logweed.service
unit_dir=$(sed -n 's/^WorkingDirectory=//p' "$service")
exec_start=$(sed -n 's/^ExecStart=//p' "$service")
check "the service is a oneshot" grep -qx 'Type=oneshot' "$service"
check "the timer runs nightly" grep -qx 'OnCalendar=\*-\*-\* 03:30:00' "$examples/logweed.timer"
check "the timer is enabled by timers.target" grep -qx 'WantedBy=timers.target' "$examples/logweed.timer"
check "the service runs /usr/bin/logweed" test "${exec_start%% *}" = /usr/bin/logweed
service_dir=$work/service
mkdir "$service_dir"
cp "$log" "$service_dir/$(echo "$exec_start" | awk '{print $(NF-1)}')"
cp "$examples/zip/LOGWEED.CFG" "$service_dir/LOGWEED.CFG"
read -r -a service_argv <<<"$exec_start"
set +e
(cd "$service_dir" && env -i PATH=/usr/bin:/bin FAKETIME_DONT_FAKE_MONOTONIC=1 \
  faketime -f "$when" "${service_argv[@]}" </dev/null >"$work/service.out" 2>"$work/service.err")
rc=$?
set -e
check "the service command exits with 0 (for $unit_dir)" test "$rc" -eq 0
check_trim "$service_dir" binkd.log "06 Dec" 2012126.BK
if command -v systemd-analyze >/dev/null; then
  cp "$service" "$examples/logweed.timer" "$work/"
  check "systemd-analyze verify accepts the units" \
    bash -c 'cd "$1" && systemd-analyze verify ./logweed.service ./logweed.timer' _ "$work"
fi

# 6. Removed again.
$sudo apt-get remove -y -qq logweed >/dev/null
installed_here=0
check "logweed is gone after removal" test ! -e /usr/bin/logweed
check "the manual page is gone after removal" test ! -e /usr/share/man/man1/logweed.1.gz

if [ "$failures" -ne 0 ]; then
  for f in plain cron service; do
    echo "--- $f: stdout"; cat "$work/$f.out" 2>/dev/null || true
    echo "--- $f: stderr"; cat "$work/$f.err" 2>/dev/null || true
  done
  echo "package test: $failures check(s) failed"
  exit 1
fi
echo "package test: all checks passed"
