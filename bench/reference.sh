#!/usr/bin/env bash
# Writes a manifest of logweed's results on a fixed set of logs: for every
# run the exit code and the checksums of the new log, the archive file,
# standard output and the files left in the directory. Two builds that
# behave identically produce the same manifest, so a performance change is
# checked with
#
#   bench/reference.sh -b OLD/logweed -o before.txt
#   bench/reference.sh -b NEW/logweed -o after.txt && cmp before.txt after.txt
#
# The logs (from genlog, of every type, with CR LF and bare LF line ends,
# end bytes, long lines, days without lines, and crafted edge cases) are
# generated into the -d directory and reused when present; they are never
# part of the repository. The clock is pinned with faketime. The free-memory
# figure in the "Memory: N bytes available" entry varies between runs, so
# it is masked out before the checksum.
#
# usage: bench/reference.sh [-b BINARY] [-d DIR] [-o MANIFEST] [-j JOBS]
#   GENLOG  the log generator (default build-perf/tools/genlog/genlog)
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
BIN=$here/../build-perf/src/main/logweed
DIR=/tmp/logweed-reference
OUT=-
JOBS=$(nproc)
GENLOG=${GENLOG:-$here/../build-perf/tools/genlog/genlog}
# libfaketime is preloaded directly: the faketime wrapper's semaphores clash
# now and then when many runs start at once.
FAKETIME_LIB=${FAKETIME_LIB:-$(ls /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1 2>/dev/null | head -n 1 || true)}

if [ "${1:-}" != --case ]; then
    while getopts "b:d:o:j:h" opt; do
        case $opt in
            b) BIN=$OPTARG ;;
            d) DIR=$OPTARG ;;
            o) OUT=$OPTARG ;;
            j) JOBS=$OPTARG ;;
            h) sed -n '2,/^set /{/^set /d;s/^# \{0,1\}//p}' "$0"; exit 0 ;;
            *) exit 2 ;;
        esac
    done
fi

TYPES=(DB FD RA TS FM TI EZ BK)
VARIANTS=(crlf lf ctrlz long gaps hole craft craftz craftcr)

# make_log TYPE VARIANT PATH
make_log() {
    local t=$1 v=$2 p=$3 base=(--type "$1" --days 60 --end 2026-12-22 --size 3M)
    [ -x "$GENLOG" ] || { echo "reference.sh: no log generator $GENLOG (build with -DLOGWEED_BENCH=ON)" >&2; exit 2; }
    case $v in
        crlf) "$GENLOG" "${base[@]}" --seed 1 -o "$p" ;;
        lf) "$GENLOG" "${base[@]}" --seed 2 --lf -o "$p" ;;
        ctrlz) "$GENLOG" "${base[@]}" --seed 3 --ctrlz -o "$p" ;;
        long) "$GENLOG" "${base[@]}" --seed 4 --long-lines 5 -o "$p" ;;
        gaps) "$GENLOG" "${base[@]}" --seed 5 --gaps 25 -o "$p" ;;
        hole) "$GENLOG" "${base[@]}" --seed 6 -o "$p.src"
              python3 "$here/drop_days.py" "$t" 2026-11-22 30 "$p.src" "$p"; rm -f "$p.src" ;;
        craft) "$GENLOG" "${base[@]}" --seed 7 -o "$p.src"
               python3 "$here/craft_log.py" "$p.src" "$p" text; rm -f "$p.src" ;;
        craftz) "$GENLOG" "${base[@]}" --seed 8 --lf -o "$p.src"
                python3 "$here/craft_log.py" "$p.src" "$p" ctrlz; rm -f "$p.src" ;;
        craftcr) "$GENLOG" "${base[@]}" --seed 9 --long-lines 3 -o "$p.src"
                 python3 "$here/craft_log.py" "$p.src" "$p" crz; rm -f "$p.src" ;;
    esac
}

sum_of() {   # a file's checksum with the free-memory figure masked out
    if [ -f "$1" ]; then
        sed 's/[0-9]* bytes available/# bytes available/' "$1" | sha256sum | cut -c1-16
    else
        echo none
    fi
}

# One run: LOGFILE TYPE TODAY KEEP MODE. Prints one manifest line.
run_case() {
    local log=$1 t=$2 today=$3 keep=$4 mode=$5 d rc args=() cfg arch
    d=$(mktemp -d "$DIR/run.XXXXXX")
    cp "$log" "$d/ACTIVITY.LOG"
    cfg="ARCHIVER /bin/true"$'\n'"EXPLODING NO"$'\n'"COUNTER YES"
    case $mode in
        a10) args=(/a); cp "$here/masks/ten.msk" "$d/LOGWEED.MSK" ;;
        aodd) args=(/a); cp "$here/masks/odd.msk" "$d/LOGWEED.MSK" ;;
        h100) cp "$here/masks/hundred.msk" "$d/LOGWEED.MSK" ;;
        nomask) args=(/a); cp "$here/masks/ten.msk" "$d/LOGWEED.MSK"; cfg+=$'\n'"NOMASK" ;;
        dry) args=(--dry-run /a); cp "$here/masks/ten.msk" "$d/LOGWEED.MSK" ;;
        plain) ;;
    esac
    printf '%s\n' "$cfg" > "$d/LOGWEED.CFG"
    local try
    for try in 1 2 3; do
        rc=0
        (cd "$d" && PATH=/usr/bin:/bin LD_PRELOAD=$FAKETIME_LIB FAKETIME="$today 12:00:00" \
            FAKETIME_DONT_FAKE_MONOTONIC=1 "$BIN" "${args[@]}" "$keep" ACTIVITY.LOG "$t" \
            > "$d/.stdout" 2> "$d/.stderr") || rc=$?
        # libfaketime itself may refuse to start when a killed process left its
        # shared-memory name for a pid that is now ours; that run never began.
        grep -q '^libfaketime:' "$d/.stderr" || break
    done
    if [ "$rc" != 0 ] && [ -s "$d/.stderr" ]; then
        echo "reference.sh: $(basename "$log") $today $keep $mode: exit $rc: $(head -c 300 "$d/.stderr")" >&2
    fi
    arch=$(cd "$d" && ls -- *."$t" 2>/dev/null || true)
    printf '%s %s %s %s rc=%s log=%s arch=%s(%s) out=%s err=%s files=%s\n' \
        "$(basename "$log")" "$today" "$keep" "$mode" "$rc" "$(sum_of "$d/ACTIVITY.LOG")" \
        "${arch:-none}" "$(sum_of "$d/${arch:-/none}")" "$(sum_of "$d/.stdout")" "$(sum_of "$d/.stderr")" \
        "$(cd "$d" && ls | tr '\n' ',')"
    rm -rf "$d"
}

if [ "${1:-}" = --case ]; then
    shift
    DIR=$1 BIN=$2; shift 2
    run_case "$@"
    exit 0
fi

[ -x "$BIN" ] || { echo "reference.sh: no binary $BIN" >&2; exit 2; }
[ -n "$FAKETIME_LIB" ] || { echo "reference.sh: libfaketime not found (apt-get install faketime)" >&2; exit 2; }
BIN=$(cd "$(dirname "$BIN")" && pwd)/$(basename "$BIN")
mkdir -p "$DIR/logs"
for t in "${TYPES[@]}"; do
    for v in "${VARIANTS[@]}"; do
        p=$DIR/logs/$t-$v.log
        [ -s "$p" ] || make_log "$t" "$v" "$p"
    done
done

cases() {
    local t v p k
    for t in "${TYPES[@]}"; do
        for v in "${VARIANTS[@]}"; do
            p=$DIR/logs/$t-$v.log
            for k in 0 1 7 30 45 59 75; do
                echo "$p $t 2026-12-22 $k a10"
                echo "$p $t 2026-12-22 $k plain"
            done
            for k in 7 30; do
                echo "$p $t 2026-12-22 $k aodd"
                echo "$p $t 2026-12-22 $k h100"
                echo "$p $t 2026-12-22 $k nomask"
            done
            echo "$p $t 2027-03-01 30 a10"     # the log ends before the save date
            echo "$p $t 2026-12-23 0 a10"      # not written to since the save date
            echo "$p $t 2026-12-22 7 dry"
        done
    done
}

result=$(cases | xargs -P "$JOBS" -L 1 "$0" --case "$DIR" "$BIN" | sort)
if [ "$OUT" = - ]; then
    printf '%s\n' "$result"
else
    printf '%s\n' "$result" > "$OUT"
    echo "reference.sh: $(wc -l < "$OUT") runs, manifest in $OUT" >&2
fi
