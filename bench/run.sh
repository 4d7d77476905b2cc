#!/usr/bin/env bash
# Measures logweed against the jobs a user could run instead, side by side in
# one run, and prints each goal's ratio with PASS or MISS.
#
#   bench/run.sh                  # 512 MiB and 2 GiB logs in /tmp/logweed-bench
#   bench/run.sh -s 64M -n 1      # a quick run
#   bench/run.sh -s 1G -B         # also the 4 GiB log for the memory goal
#
# usage: bench/run.sh [-s SIZES] [-d DIR] [-n RUNS] [-b BINARY] [-B] [-T] [-k]
#   -s SIZES   log sizes for genlog, separated by commas (default 512M,2G;
#              k, M, G suffixes); each size is a section of the report
#   GENLOG     the log generator (default build-perf/tools/genlog/genlog,
#              built with the benchmarks)
#   -d DIR     where the logs are made and reused (default /tmp/logweed-bench)
#   -n RUNS    timed runs per job after one untimed warm-up (default 5); the
#              median counts
#   -b BINARY  the logweed to measure (default build-perf/src/main/logweed)
#   -B         also the 4 GiB log (only when the disk has room; deleted after)
#   -T         leave out the runs on a terminal (tmux)
#   -k         keep the work files (the logs are always kept for reuse)
#
# Every job runs on a fresh copy of its log, copied and synced before the
# clock starts; the copy is in the page cache, the log it came from not.
# logweed runs as `logweed /a 100 LOG TYPE` with ten masks, COUNTER on,
# EXPLODING NO, an archiver that exits at once (/bin/true), no terminal, and
# the clock pinned to 2026-12-22 12:00 with libfaketime (its monotonic clock
# left alone); the plain form, `logweed 100 LOG TYPE`, has no masks. The logs
# are the project's genlog's (seed 1), 200 days up to 2026-12-22, with CR LF
# line ends; BK and FD also with bare LF ones (genlog --lf); and a BK log of
# 800 days with LF line ends, a log of years that was never trimmed. The peers are `cp
# LOG OUT && sync OUT` (a durable copy), the durable floor `cat LOG > new &&
# sync new && mv new LOG && sync .` on the same file, the durable copy of only
# the kept bytes `dd if=LOG of=new iflag=skip_bytes skip=CUT bs=1M && sync new
# && mv new LOG && sync .` (CUT from the dry run's "found at byte"), and the
# mawk one-liner piped through `grep -vF -f masks` (the textbook trim). Wall
# times are the median of the runs, CPU is user + system of the process and
# its children.
#
# The fixed cost of a run (start to exit, less the copy, the syncs and the
# freeing of the old log) is taken on a 1 MiB LF log: untraced runs give
# the wall time, one run under `strace -f -tt -T` (bench/trace_cost.py)
# its parts. Each size's BK LF log is traced once too. Memory is also
# measured on a log with a 300 MB line and on one ending in a 1 GiB hole
# of zero bytes; both are made in DIR and deleted after. And the masks'
# memory: a LOGWEED.MSK of one mask of 100 MiB, and one of 1,000,000
# masks (bench/mask_file.py), each on the 16 MiB BK LF log, held to at
# most twice the mask file's size plus 8 MiB.
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
SIZES=512M,2G
DIR=/tmp/logweed-bench
RUNS=5
BIN=$here/../build-perf/src/main/logweed
BIG=0
TERMINAL=1
KEEP=0
while getopts "s:d:n:b:BTkh" opt; do
    case $opt in
        s) SIZES=$OPTARG ;;
        d) DIR=$OPTARG ;;
        n) RUNS=$OPTARG ;;
        b) BIN=$OPTARG ;;
        B) BIG=1 ;;
        T) TERMINAL=0 ;;
        k) KEEP=1 ;;
        h) sed -n '2,/^set /{/^set /d;s/^# \{0,1\}//p}' "$0"; exit 0 ;;
        *) exit 2 ;;
    esac
done
IFS=, read -r -a SIZE_LIST <<<"$SIZES"
[ ${#SIZE_LIST[@]} -gt 0 ] || { echo "run.sh: -s wants one size or more, such as 512M,2G" >&2; exit 2; }
for s in "${SIZE_LIST[@]}"; do
    [[ $s =~ ^[0-9]+[kMG]?$ ]] || { echo "run.sh: -s wants sizes such as 512M,2G, not '$s'" >&2; exit 2; }
done
[[ $RUNS =~ ^[1-9][0-9]*$ ]] || { echo "run.sh: -n wants a number of runs, not '$RUNS'" >&2; exit 2; }
GENLOG=${GENLOG:-$here/../build-perf/tools/genlog/genlog}
FAKETIME_LIB=${FAKETIME_LIB:-$(ls /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1 2>/dev/null | head -n 1 || true)}
for tool in mawk grep dd truncate /usr/bin/time python3; do
    command -v "$tool" >/dev/null || { echo "run.sh: $tool is needed (scripts/deps.sh bench)" >&2; exit 2; }
done
[ -x "$BIN" ] || { echo "run.sh: no binary $BIN (build with -DLOGWEED_BENCH=ON)" >&2; exit 2; }
[ -x "$GENLOG" ] || { echo "run.sh: no log generator $GENLOG (build with -DLOGWEED_BENCH=ON)" >&2; exit 2; }
[ -n "$FAKETIME_LIB" ] || { echo "run.sh: libfaketime not found (apt-get install faketime)" >&2; exit 2; }
BIN=$(cd "$(dirname "$BIN")" && pwd)/$(basename "$BIN")
if [ "$TERMINAL" = 1 ] && ! command -v tmux >/dev/null; then
    echo "run.sh: no tmux: the terminal runs are left out" >&2
    TERMINAL=0
fi
TRACE=1
if ! command -v strace >/dev/null; then
    echo "run.sh: no strace: the fixed cost and the traces are left out" >&2
    TRACE=0
fi

TODAY=2026-12-22
KEEP_DAYS=100
SAVE=$(date -d "$TODAY - $KEEP_DAYS days" +%F)   # 2026-09-13
HOLE_DAYS=30
# The log of years: more than two years of lines that carry no year.
YEARS_DAYS=800
# The same log trimmed from the day behind the hole: found at once.
KEEP_BEHIND=$((KEEP_DAYS - HOLE_DAYS))
mkdir -p "$DIR"
WORK=$DIR/work
rm -rf "$WORK"
mkdir -p "$WORK"
[ "$KEEP" = 1 ] || trap 'rm -rf "$WORK"' EXIT

kib_of() {   # SIZE (k, M, G suffixes) -> KiB
    local n=${1%[kMG]}
    case $1 in
        *k) echo "$n" ;;
        *M) echo $((n * 1024)) ;;
        *G) echo $((n * 1024 * 1024)) ;;
        *) echo $(((n + 1023) / 1024)) ;;
    esac
}
free_kib() { df -Pk "$DIR" | awk 'NR==2{print $4}'; }

log_path() { echo "$DIR/$1-$2${3:+-$3}.log"; }   # TYPE SIZE [VARIANT]
log_for() {   # TYPE SIZE [VARIANT] -> the log's path, made when missing
    local t=$1 size=$2 v=${3:-} p
    p=$(log_path "$t" "$size" "$v")
    if [ ! -s "$p" ]; then
        if [ -z "$v" ] || [ "$v" = lf ]; then   # lf: the same form with bare LF line ends
            echo "run.sh: making $p" >&2
            "$GENLOG" --type "$t" --days 200 --end "$TODAY" --size "$size" ${v:+--$v} -o "$p.part"
            mv "$p.part" "$p"
        elif [ "$v" = years ]; then   # years: 800 days, LF, a log of years that was never trimmed
            echo "run.sh: making $p" >&2
            "$GENLOG" --type "$t" --days "$YEARS_DAYS" --end "$TODAY" --size "$size" --lf -o "$p.part"
            mv "$p.part" "$p"
        else   # hole: no lines on the save date and the days behind it
            echo "run.sh: making $p" >&2
            python3 "$here/drop_days.py" "$t" "$SAVE" "$HOLE_DAYS" "$(log_for "$t" "$size")" "$p.part"
            mv "$p.part" "$p"
        fi
    fi
    echo "$p"
}

# The regex of the first line of a day, in mawk's syntax.
pattern() {
    local t=$1 d=$2 y m day mon yy months=(Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    y=$(date -d "$d" +%Y); m=$(date -d "$d" +%-m); day=$(date -d "$d" +%-d)
    mon=${months[m - 1]}
    yy="($((y - 1900))|$(printf %02d $((y % 100)))|$y)"
    [ "$m" -lt 10 ] && m="0?$m"
    [ "$day" -lt 10 ] && day="0?$day"
    case $t in
        DB) echo "^$m\\/$day\\/$yy " ;;
        FD|RA|TS|FM) echo "^---------- *[^ ]* *$day $mon $yy" ;;
        EZ) echo "^---------- *$day-$mon-$yy" ;;
        BK|TI) echo "^.. *$day $mon " ;;
    esac
}

printf 'ARCHIVER /bin/true\nEXPLODING NO\nCOUNTER YES\n' > "$WORK/LOGWEED.CFG"
cp "$here/masks/ten.msk" "$WORK/ten.msk"
cp "$here/masks/hundred.msk" "$WORK/hundred.msk"

# --- Timing -----------------------------------------------------------------
# Results: name -> space-separated samples of wall, cpu, its system part, and rss.
declare -A WALL CPU SYS RSS

uncache() { local f; for f; do dd if="$f" iflag=nocache count=0 status=none; done; }   # FILE...: out of the page cache

# prepare LOG [MASKS]: a fresh, synced copy as ACTIVITY.LOG, in the page
# cache; outputs of earlier runs gone. The cached pages of LOG itself are
# dropped, so that every job starts with the same free memory: else the
# logs read so far fill it, and the jobs that allocate page cache (the
# peers more than logweed, which drops the old log's pages as it goes)
# pay for reclaiming it, more from round to round.
prepare() {
    rm -f "$WORK"/ACTIVITY.LOG "$WORK"/OUT "$WORK"/new "$WORK"/*.BK "$WORK"/*.FD "$WORK"/*.DB "$WORK"/*.EZ \
          "$WORK"/TMP*.\$\$\$ "$WORK"/LOGWEED.MSK
    if [ -n "${1:-}" ]; then
        cp "$1" "$WORK/ACTIVITY.LOG"
        uncache "$1"
    fi
    [ -n "${2:-}" ] && cp "$WORK/$2" "$WORK/LOGWEED.MSK"
    sync
}

# measure NAME CMD...: runs CMD in $WORK; records wall (s), CPU (s), max RSS (KiB).
measure() {
    local name=$1; shift
    local t0 t1 u s m ok
    for _ in 1 2 3; do
        ok=1
        t0=$EPOCHREALTIME
        (cd "$WORK" && /usr/bin/time -f '%U %S %M' -o "$WORK/.time" "$@" > "$WORK/.out" 2>&1) || ok=0
        t1=$EPOCHREALTIME
        # libfaketime itself may refuse to start when a killed process left
        # its shared-memory name for a pid that is now ours: that run never
        # began, and the log is untouched.
        [ "$ok" = 0 ] && grep -q '^libfaketime:' "$WORK/.out" && continue
        break
    done
    [ "$ok" = 1 ] || { echo "run.sh: $name failed:" >&2; tail -n 5 "$WORK/.out" >&2; exit 1; }
    read -r u s m < <(tail -n 1 "$WORK/.time")
    WALL[$name]+="$(awk -v a="$t0" -v b="$t1" 'BEGIN{printf "%.4f", b-a}') "
    CPU[$name]+="$(awk -v a="$u" -v b="$s" 'BEGIN{printf "%.2f", a+b}') "
    SYS[$name]+="$s "
    RSS[$name]+="$m "
}

# bare NAME [VAR=VALUE...] PROGRAM ARGS...: the program started from a
# subshell with nothing in between, the clock pinned; records wall (s) only.
# For runs of a few milliseconds, where /usr/bin/time and a shell would
# weigh.
bare() {
    local name=$1; shift
    local t0 t1 ok
    for _ in 1 2 3; do
        ok=1
        t0=$EPOCHREALTIME
        (cd "$WORK" && export LD_PRELOAD="$FAKETIME_LIB" FAKETIME="$TODAY 12:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1 &&
            while [[ $1 == [A-Z]*=* ]]; do export "${1?}"; shift; done && exec "$@" > "$WORK/.out" 2>&1) || ok=0
        t1=$EPOCHREALTIME
        [ "$ok" = 0 ] && grep -q '^libfaketime:' "$WORK/.out" && continue
        break
    done
    [ "$ok" = 1 ] || { echo "run.sh: $name failed:" >&2; tail -n 5 "$WORK/.out" >&2; exit 1; }
    WALL[$name]+="$(awk -v a="$t0" -v b="$t1" 'BEGIN{printf "%.4f", b-a}') "
}

logweed() {   # the program with the clock pinned, as the goals have it
    env LD_PRELOAD="$FAKETIME_LIB" FAKETIME="$TODAY 12:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1 "$BIN" "$@"
}
export -f logweed
export FAKETIME_LIB TODAY BIN

median() { tr ' ' '\n' | awk 'NF' | sort -g | awk '{v[NR]=$1} END{ if (NR%2) print v[(NR+1)/2]; else printf "%.4f\n", (v[NR/2]+v[NR/2+1])/2 }'; }
med_wall() { median <<<"${WALL[$1]}"; }
med_cpu() { median <<<"${CPU[$1]}"; }
med_sys() { median <<<"${SYS[$1]}"; }
max_rss() { tr ' ' '\n' <<<"${RSS[$1]}" | awk 'NF' | sort -n | tail -n 1; }

# traced [VAR=VALUE...] ARGS...: one run of the program in $WORK under
# strace -f -tt -T (the clock pinned inside, so the trace's own clock is
# true); sets TRACE_TEXT to bench/trace_cost.py's breakdown and TRACE_SUM
# to its summary line.
traced() {
    local ok out
    for _ in 1 2 3; do
        ok=1
        (cd "$WORK" && strace -f -tt -T -o "$WORK/.trace" env LD_PRELOAD="$FAKETIME_LIB" FAKETIME="$TODAY 12:00:00" \
            FAKETIME_DONT_FAKE_MONOTONIC=1 "$@" > "$WORK/.out" 2>&1) || ok=0
        [ "$ok" = 0 ] && grep -q '^libfaketime:' "$WORK/.out" && continue
        break
    done
    [ "$ok" = 1 ] || { echo "run.sh: the traced run failed:" >&2; tail -n 5 "$WORK/.out" >&2; exit 1; }
    out=$(python3 "$here/trace_cost.py" "$WORK/.trace" "$BIN" ACTIVITY.LOG 8)
    TRACE_TEXT=$(grep -v '^TRACE ' <<<"$out")
    TRACE_SUM=$(grep '^TRACE ' <<<"$out")
    rm -f "$WORK/.trace"
}
trace_value() { tr ' ' '\n' <<<"$TRACE_SUM" | sed -n "s/^$1=//p"; }   # KEY of TRACE_SUM

# The run on a terminal: tmux gives it one (80 x 25); the time is taken
# inside. on_terminal SCRIPT-BODY runs it in a new session and waits for it.
on_terminal() {
    local sock=$WORK/tmux.sock
    printf '%s\n' "cd '$WORK'" "export LD_PRELOAD_LIB='$FAKETIME_LIB'" "$1" "echo x > '$WORK/.tdone'" > "$WORK/.term.sh"
    rm -f "$WORK/.tdone"
    tmux -S "$sock" new-session -d -x 80 -y 25 "bash '$WORK/.term.sh'; sleep 2"
    while [ ! -s "$WORK/.tdone" ]; do sleep 0.1; done
    tmux -S "$sock" kill-server 2>/dev/null || true
}
RUN_PINNED="env LD_PRELOAD=\"\$LD_PRELOAD_LIB\" FAKETIME='$TODAY 12:00:00' FAKETIME_DONT_FAKE_MONOTONIC=1 '$BIN'"
# The pauses a run on a terminal makes on purpose: the found save date
# flashes 12 times (2 x 100 ms each), and the Archiving Window (rows 13 to
# 22 of 80 x 25) grows open in 20 ms steps whatever EXPLODING says.
TERM_FLASH=2.4
TERM_GROW=$(awk 'BEGIN{top=13; left=0; bottom=22; right=79; cr=int((top+bottom)/2); cc=int((left+right)/2);
    for (s=1;; s++) { t=cr-s; if (t<top) t=top; l=cc-2*s; if (l<left) l=left; b=cr+s; if (b>bottom) b=bottom;
        r=cc+2*s; if (r>right) r=right; if (t==top && l==left && b==bottom && r==right) break; n++ }
    printf "%.2f", n * 0.02 }')

# --- The report -------------------------------------------------------------
row() {   # GOAL MEASURED-RATIO LIMIT DETAIL
    local res
    res=$(awk -v r="$2" -v l="$3" 'BEGIN{print (r <= l) ? "PASS" : "MISS"}')
    printf '%-58s %7.3f  <= %-5s %-4s  %s\n' "$1" "$2" "$3" "$res" "$4"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.3f", a / b}'; }
mib() { awk -v k="$1" 'BEGIN{printf "%.2f", k / 1024}'; }
# The goals' ratios are taken round by round, the two jobs of a ratio
# having run next to each other, and the median of those counts: a slow
# spell of the machine then weighs on both sides of a ratio alike.
paired() {   # paired WALL|CPU JOB-A JOB-B
    local -n samples=$1
    awk -v a="${samples[$2]}" -v b="${samples[$3]}" 'BEGIN{
        n = split(a, x, " "); split(b, y, " ")
        for (i = 1; i <= n; i++) r[i] = x[i] / y[i]
        for (i = 2; i <= n; i++) { v = r[i]; for (j = i - 1; j >= 1 && r[j] > v; j--) r[j + 1] = r[j]; r[j + 1] = v }
        printf "%.3f", (n % 2) ? r[(n + 1) / 2] : (r[n / 2] + r[n / 2 + 1]) / 2 }'
}
header() { printf '%-58s %7s  %-8s %-4s  %s\n' "goal" "ratio" "limit" "" "$1"; }
print_samples() {   # JOB...: every sample of the jobs
    local j
    echo "# every sample (wall s / CPU s):"
    for j in "$@"; do printf '%-18s wall %s%s\n' "$j" "${WALL[$j]}" "${CPU[$j]:+/ CPU ${CPU[$j]}}"; done
}

# rounds JOB...: one untimed warm-up round, then RUNS timed ones.
rounds() {
    local round j
    for ((round = 0; round <= RUNS; round++)); do
        ROUND=$round
        for j in "$@"; do job "$j"; done
        if [ "$round" = 0 ]; then WALL=(); CPU=(); SYS=(); RSS=(); fi   # the warm-up does not count
        echo "run.sh: round $round done" >&2
    done
}

echo "# logweed $("$BIN" --version | cut -d' ' -f2) on ${SIZES//,/, } logs; $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'); $(findmnt -no FSTYPE,OPTIONS -T "$DIR" | cut -c1-60)"
echo "# load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)"

# --- The fixed cost ---------------------------------------------------------
# What a run costs beyond its copy and its syncs, on a log so small that
# the copy is next to nothing: the untraced wall time, less the syncs, the
# copy and the freeing of the old log as one traced run shows them (each
# of their calls less the time the tracing adds to a call: the traced run's
# wall time less the untraced one, spread over every traced call).
if [ "$TRACE" = 1 ]; then
    SMALL=$(log_for BK 1M lf)
    SMALL_RUNS=$((2 * RUNS + 1))
    job() {
        case $1 in
            small-a) prepare "$SMALL" ten.msk; bare "$1" "$BIN" /a "$KEEP_DAYS" ACTIVITY.LOG BK ;;
            small-plain) prepare "$SMALL"; bare "$1" PATH=/usr/bin:/bin "$BIN" "$KEEP_DAYS" ACTIVITY.LOG BK ;;
            start-logweed) bare "$1" "$BIN" --version ;;
            start-true) bare "$1" /bin/true ;;
        esac
    }
    echo "run.sh: $SMALL_RUNS runs of the fixed-cost jobs on $SMALL" >&2
    SAVED_RUNS=$RUNS; RUNS=$SMALL_RUNS
    rounds small-a small-plain start-logweed start-true
    RUNS=$SAVED_RUNS
    echo
    echo "## fixed cost of a run with no writer: a 1 MiB BK LF log (medians of $SMALL_RUNS untraced runs; the parts from one run under strace -f -tt -T)"
    header "measured"
    fixed_text=()
    for form in a plain; do
        if [ "$form" = a ]; then
            prepare "$SMALL" ten.msk; traced "$BIN" /a "$KEEP_DAYS" ACTIVITY.LOG BK
            what="/a and 10 masks"
        else
            prepare "$SMALL"; traced PATH=/usr/bin:/bin "$BIN" "$KEEP_DAYS" ACTIVITY.LOG BK
            what="no /a, no masks"
        fi
        w=$(awk -v s="$(med_wall "small-$form")" 'BEGIN{printf "%.2f", s * 1000}')
        read -r fixed per_call detail < <(awk -v w="$w" -v tw="$(trace_value wall)" -v calls="$(trace_value calls)" \
            -v sy="$(trace_value sync)" -v co="$(trace_value copy)" -v fr="$(trace_value free)" \
            -v ns="$(trace_value nsync)" -v nc="$(trace_value ncopy)" -v nf="$(trace_value nfree)" \
            -v tf="$(trace_value fixed)" 'function pos(x) { return x > 0 ? x : 0 } BEGIN{
                o = pos((tw - w) / calls); s = pos(sy - o * ns); c = pos(co - o * nc); f = pos(fr - o * nf)
                printf "%.2f %.3f untraced %.1f ms less syncs %.1f, copy %.1f, freeing %.1f (the tracing: %.3f ms a call); traced: wall %.1f ms, fixed %.1f ms\n",
                    w - s - c - f, o, w, s, c, f, o, tw, tf }')
        row "fixed cost, $what, ms" "$fixed" 20 "$detail"
        fixed_text+=("trace of one run, $what (traced figures: strace adds about $per_call ms to each of its $(trace_value calls) calls):" "$TRACE_TEXT")
    done
    echo "for comparison, untraced: starting logweed --version takes $(awk -v s="$(med_wall start-logweed)" 'BEGIN{printf "%.1f", s * 1000}') ms here, /bin/true $(awk -v s="$(med_wall start-true)" 'BEGIN{printf "%.1f", s * 1000}') ms (both with libfaketime, as every run here)"
    printf '%s\n' "${fixed_text[@]}"
    echo
    print_samples small-a small-plain start-logweed start-true
fi

# --- One size ---------------------------------------------------------------
TYPES=(BK FD DB EZ)
# The Linux form of two of them: bare LF line ends, to be kept as they are.
LF_TYPES=(BK FD)
declare -A LOGS ERE CUT
for t in "${TYPES[@]}"; do ERE[$t]=$(pattern "$t" "$SAVE"); done

job() {   # NAME: one timed run of the job of that name
    local name=$1 t
    case $name in
        cp+sync:*)
            t=${name#*:}; prepare "${LOGS[$t]}"
            measure "$name" sh -c "cp ACTIVITY.LOG OUT && sync OUT" ;;
        mawk\|grep:*)   # mawk|grep:TYPE or mawk|grep:TYPE-lf
            t=${name#*:}; prepare "${LOGS[$t]}"
            measure "$name" sh -c "mawk 'f{print;next} /${ERE[${t%-*}]}/{f=1;print}' ACTIVITY.LOG | grep -vF -f ten.msk > OUT || [ \$? = 1 ]" ;;
        logweed:*)   # logweed:TYPE or logweed:TYPE-lf
            t=${name#*:}; prepare "${LOGS[$t]}" ten.msk
            measure "$name" bash -c "logweed /a $KEEP_DAYS ACTIVITY.LOG ${t%-*}" ;;
        plain:*)   # without /a and without masks
            t=${name#*:}; prepare "${LOGS[$t]}"
            measure "$name" bash -c "PATH=/usr/bin:/bin logweed $KEEP_DAYS ACTIVITY.LOG ${t%-lf}"
            if [ "$ROUND" = 0 ]; then   # the peer must copy what the run keeps
                local kept want
                kept=$(stat -c %s "$WORK/ACTIVITY.LOG")
                want=$(($(stat -c %s "${LOGS[$t]}") - CUT[$t]))
                if [ "$kept" -lt "$want" ] || [ "$kept" -gt $((want + 4096)) ]; then
                    echo "run.sh: $name kept $kept bytes, not the $want behind byte ${CUT[$t]} and its stop lines" >&2
                    exit 1
                fi
            fi ;;
        floor:*)   # the durable floor: the log rewritten whole in its place
            t=${name#*:}; prepare "${LOGS[$t]}"
            measure "$name" sh -c "cat ACTIVITY.LOG > new && sync new && mv new ACTIVITY.LOG && sync ." ;;
        keptcopy:*)   # the floor of the plain form: only the kept bytes rewritten in place
            t=${name#*:}; prepare "${LOGS[$t]}"
            measure "$name" sh -c "dd if=ACTIVITY.LOG of=new iflag=skip_bytes skip=${CUT[$t]} bs=1M status=none && sync new && mv new ACTIVITY.LOG && sync ." ;;
        masks100)
            prepare "${LOGS[BK]}" hundred.msk
            measure "$name" bash -c "logweed /a $KEEP_DAYS ACTIVITY.LOG BK" ;;
        masks10)
            prepare "${LOGS[BK]}" ten.msk
            measure "$name" bash -c "logweed /a $KEEP_DAYS ACTIVITY.LOG BK" ;;
        hole-recalc)
            prepare "${LOGS[BK-hole]}" ten.msk
            measure "$name" bash -c "logweed /a $KEEP_DAYS ACTIVITY.LOG BK" ;;
        hole-at-once)
            prepare "${LOGS[BK-hole]}" ten.msk
            measure "$name" bash -c "logweed /a $KEEP_BEHIND ACTIVITY.LOG BK" ;;
        rm:*)   # what freeing the old log costs on this file system
            t=${name#*:}; prepare "${LOGS[$t]}"
            measure "$name" rm ACTIVITY.LOG ;;
        terminal)
            prepare "${LOGS[BK]}" ten.msk
            on_terminal "t0=\$EPOCHREALTIME; /usr/bin/time -f '%U %S %M' -o .ttime $RUN_PINNED /a $KEEP_DAYS ACTIVITY.LOG BK; t1=\$EPOCHREALTIME; echo \$t0 \$t1 > .twall"
            local u sy m
            read -r u sy m < <(tail -n 1 "$WORK/.ttime")
            WALL[$name]+="$(awk '{printf "%.4f", $2-$1}' "$WORK/.twall") "
            CPU[$name]+="$(awk -v a="$u" -v b="$sy" 'BEGIN{printf "%.2f", a+b}') "
            RSS[$name]+="$m " ;;
    esac
}

for SIZE in "${SIZE_LIST[@]}"; do
    # Room for the logs still to be made and for a run's files (the copy,
    # the new log, the archive, the peers' output).
    wanted=("$(log_path BK "$SIZE" hole)" "$(log_path BK "$SIZE" years)")
    for t in "${TYPES[@]}"; do wanted+=("$(log_path "$t" "$SIZE")"); done
    for t in "${LF_TYPES[@]}"; do wanted+=("$(log_path "$t" "$SIZE" lf)"); done
    missing=0
    for p in "${wanted[@]}"; do [ -s "$p" ] || missing=$((missing + 1)); done
    need=$(((missing + 5) * $(kib_of "$SIZE")))
    if [ "$(free_kib)" -le "$need" ]; then
        echo "run.sh: the $SIZE logs need about $((need / 1024)) MiB in $DIR, $(($(free_kib) / 1024)) MiB are free" >&2
        exit 2
    fi
    for t in "${TYPES[@]}"; do LOGS[$t]=$(log_for "$t" "$SIZE"); done
    for t in "${LF_TYPES[@]}"; do LOGS[$t-lf]=$(log_for "$t" "$SIZE" lf); done
    LOGS[BK-hole]=$(log_for BK "$SIZE" hole)
    LOGS[BK-years]=$(log_for BK "$SIZE" years)
    # The cut of each LF log, once: where the dry run finds the save date.
    for t in "${LF_TYPES[@]}"; do
        prepare
        CUT[$t-lf]=$(cd "$WORK" && logweed --dry-run "$KEEP_DAYS" "${LOGS[$t-lf]}" "$t" | sed -n 's/.*found at byte \([0-9]*\).*/\1/p')
        [ -n "${CUT[$t-lf]}" ] || { echo "run.sh: the dry run on ${LOGS[$t-lf]} names no byte of the cut" >&2; exit 1; }
    done
    sync
    uncache "${LOGS[@]}"   # just made or read: out of memory before the first job

    JOBS=()
    for t in "${TYPES[@]}"; do
        JOBS+=("cp+sync:$t" "mawk|grep:$t" "logweed:$t")
        # The LF log right behind the CR LF one, each next to its peer.
        [[ " ${LF_TYPES[*]} " == *" $t "* ]] &&
            JOBS+=("floor:$t" "logweed:$t-lf" "floor:$t-lf" "plain:$t-lf" "keptcopy:$t-lf" "mawk|grep:$t-lf")
    done
    # The log of years next to its durable floor and its textbook trim.
    JOBS+=("logweed:BK-years" "floor:BK-years" "mawk|grep:BK-years")
    JOBS+=(rm:BK masks10 masks100 hole-recalc hole-at-once)
    [ "$TERMINAL" = 1 ] && JOBS+=(terminal)

    echo "run.sh: $RUNS runs of ${#JOBS[@]} jobs on $SIZE logs in $DIR (one warm-up round first)" >&2
    rounds "${JOBS[@]}"

    # The live counter on a terminal: how many writes and size calls the run makes.
    COUNTER_CALLS=
    if [ "$TERMINAL" = 1 ] && [ "$TRACE" = 1 ]; then
        prepare "${LOGS[BK]}" ten.msk
        on_terminal "strace -f -c -o .strace -e trace=write,fstat,newfstatat,statx,lseek,fsync,fdatasync $RUN_PINNED /a $KEEP_DAYS ACTIVITY.LOG BK"
        lines=$(grep -c '' "${LOGS[BK]}")
        uncache "${LOGS[BK]}"
        COUNTER_CALLS=$(awk -v lines="$lines" '$NF ~ /^(write|fstat|newfstatat|statx|lseek|fsync|fdatasync)$/ {c[$NF]=$4} END{printf "%d log lines; calls: write %d, fstat %d, newfstatat %d, statx %d, lseek %d, fsync %d", lines, c["write"], c["fstat"], c["newfstatat"], c["statx"], c["lseek"], c["fsync"]}' "$WORK/.strace")
    fi
    # One traced run of the big LF log.
    BIG_TRACE=
    if [ "$TRACE" = 1 ]; then
        prepare "${LOGS[BK-lf]}" ten.msk
        traced "$BIN" /a "$KEEP_DAYS" ACTIVITY.LOG BK
        BIG_TRACE=$TRACE_TEXT
    fi
    prepare

    echo
    echo "## $SIZE logs (load average now: $(cut -d' ' -f1-3 /proc/loadavg))"
    header "measured (medians of $RUNS runs; the ratio: median of the rounds' ratios)"
    for t in "${TYPES[@]}"; do
        w=$(med_wall "logweed:$t"); c=$(med_cpu "logweed:$t")
        pw=$(med_wall "cp+sync:$t"); pc=$(med_cpu "mawk|grep:$t")
        row "$t whole job: wall / cp+sync" "$(paired WALL "logweed:$t" "cp+sync:$t")" 1.3 "$w s / $pw s"
        row "$t whole job: CPU / mawk|grep CPU" "$(paired CPU "logweed:$t" "mawk|grep:$t")" 0.2 "$c s / $pc s"
    done
    for t in "${LF_TYPES[@]}"; do
        row "$t LF log: CPU / the same log in CR LF" "$(paired CPU "logweed:$t-lf" "logweed:$t")" 1.15 \
            "$(med_cpu "logweed:$t-lf") s / $(med_cpu "logweed:$t") s"
        row "$t CR LF, /a and 10 masks: wall / durable floor" "$(paired WALL "logweed:$t" "floor:$t")" 1.1 \
            "$(med_wall "logweed:$t") s / $(med_wall "floor:$t") s"
        row "$t LF, /a and 10 masks: wall / durable floor" "$(paired WALL "logweed:$t-lf" "floor:$t-lf")" 1.1 \
            "$(med_wall "logweed:$t-lf") s / $(med_wall "floor:$t-lf") s"
        row "$t LF, no /a, no masks: wall / durable copy of kept" "$(paired WALL "plain:$t-lf" "keptcopy:$t-lf")" 1.1 \
            "$(med_wall "plain:$t-lf") s / $(med_wall "keptcopy:$t-lf") s (cut at byte ${CUT[$t-lf]})"
        row "$t LF whole job: CPU / mawk|grep CPU" "$(paired CPU "logweed:$t-lf" "mawk|grep:$t-lf")" 0.2 \
            "$(med_cpu "logweed:$t-lf") s / $(med_cpu "mawk|grep:$t-lf") s"
    done
    if [ "$TERMINAL" = 1 ]; then
        # The copy goes on while the date flashes, so the pauses cannot be taken
        # off the terminal run exactly: it is held against the run without a
        # terminal plus the pauses it makes on purpose (an upper bound of them).
        w=$(med_wall logweed:BK)
        TERM_WALL=$(med_wall terminal)
        bound=$(awk -v a="$w" -v f="$TERM_FLASH" -v g="$TERM_GROW" 'BEGIN{printf "%.4f", a + f + g}')
        row "BK on a terminal: CPU / no terminal" "$(paired CPU terminal logweed:BK)" 1.05 \
            "$(med_cpu terminal) s / $(med_cpu logweed:BK) s"
        row "BK on a terminal: wall / (no terminal + pauses)" "$(ratio "$TERM_WALL" "$bound")" 1.05 \
            "$TERM_WALL s / ($w s + the flash ${TERM_FLASH} s + the growing window ${TERM_GROW} s)"
    fi
    row "BK LF of $YEARS_DAYS days, /a and 10 masks: wall / durable floor" "$(paired WALL logweed:BK-years floor:BK-years)" 1.1 \
        "$(med_wall logweed:BK-years) s / $(med_wall floor:BK-years) s"
    row "BK LF of $YEARS_DAYS days: CPU / mawk|grep CPU" "$(paired CPU logweed:BK-years "mawk|grep:BK-years")" 0.2 \
        "$(med_cpu logweed:BK-years) s / $(med_cpu "mawk|grep:BK-years") s (mawk keeps from the first $(date -d "$SAVE" '+%d %b'), $YEARS_DAYS days back)"
    row "recalculation (30 empty days) / found at once" "$(paired WALL hole-recalc hole-at-once)" 1.1 \
        "wall $(med_wall hole-recalc) s / $(med_wall hole-at-once) s; CPU $(med_cpu hole-recalc) s / $(med_cpu hole-at-once) s"
    row "recalculation, CPU" "$(paired CPU hole-recalc hole-at-once)" 1.1 ""
    row "100 masks / 10 masks (wall)" "$(paired WALL masks100 masks10)" 1.2 \
        "$(med_wall masks100) s / $(med_wall masks10) s"
    row "100 masks / 10 masks (CPU)" "$(paired CPU masks100 masks10)" 1.2 \
        "$(med_cpu masks100) s / $(med_cpu masks10) s"
    # Peak memory over every run of the program on the ordinary logs.
    peak=0; peak_job=
    for j in "${JOBS[@]}"; do
        case $j in logweed:*|plain:*|masks*|hole-*|terminal) ;; *) continue ;; esac
        m=$(max_rss "$j")
        if [ "$m" -gt "$peak" ]; then peak=$m; peak_job=$j; fi
    done
    row "peak RSS, MiB (every run on the $SIZE logs)" "$(mib "$peak")" 8 "$peak KiB, the largest in $peak_job"
    # What the kernel's part of a run's CPU leaves of the CPU goal: its
    # reads, buffered writes, the write-back the run starts and the freeing
    # of the old log's pages, against the same share of the pipeline's CPU.
    for t in "${LF_TYPES[@]}"; do
        echo "$t LF whole job, the system's part of the CPU: $(med_sys "logweed:$t-lf") s of $(med_cpu "logweed:$t-lf") s, alone $(awk -v a="$(med_sys "logweed:$t-lf")" -v b="$(med_cpu "mawk|grep:$t-lf")" 'BEGIN{printf "%.3f", a / b}') of mawk|grep's CPU"
    done
    [ -n "$COUNTER_CALLS" ] && echo "live counter on a terminal: $COUNTER_CALLS"
    echo "for comparison: removing a synced copy of the BK log takes $(med_wall rm:BK) s here; a run pays it when the new log takes the old one's place"
    if [ -n "$BIG_TRACE" ]; then
        echo "trace of one run, BK LF $SIZE, /a and 10 masks (strace slows every call: untraced, that run takes $(med_wall logweed:BK-lf) s):"
        echo "$BIG_TRACE"
    fi
    echo
    print_samples "${JOBS[@]}"
done

# --- Memory on the logs that are not ordinary -------------------------------
MEM_ROWS=()
# need KIB WHAT: whether the disk has room for it, else says so.
room_for() {
    local room
    room=$(free_kib)
    [ "$room" -gt "$1" ] && return 0
    echo "run.sh: not enough room for $2 ($((room / 1024)) MiB free): left out" >&2
    return 1
}
WALL=(); CPU=(); SYS=(); RSS=()
# The 4 GiB log, when asked.
if [ "$BIG" = 1 ] && room_for $((14 * 1024 * 1024)) "the 4 GiB log"; then
    big=$DIR/BK-4G.log
    [ -s "$big" ] || "$GENLOG" --type BK --days 200 --end "$TODAY" --size 4G -o "$big"
    prepare "$big" ten.msk
    measure big bash -c "logweed /a $KEEP_DAYS ACTIVITY.LOG BK"
    MEM_ROWS+=("peak RSS, MiB (BK 4G)|$(mib "$(max_rss big)")|8|$(max_rss big) KiB; wall $(med_wall big) s")
    prepare
    rm -f "$big"
fi
# A 300 MB line in the kept part, and a 1 GiB hole of zero bytes at the
# end (what a crash leaves at the end of an appended log) with a dated line
# behind it: each of them one line longer than any buffer.
if room_for $((3 * 1024 * 1024)) "the logs with a 300 MB line and a 1 GiB hole"; then
    base=$(log_for BK 16M lf)
    long=$DIR/BK-long-line.log
    python3 "$here/long_line_log.py" "$base" "$long" 300000000
    prepare "$long" ten.msk
    measure long-line bash -c "logweed /a $KEEP_DAYS ACTIVITY.LOG BK"
    MEM_ROWS+=("peak RSS, MiB (a 300 MB line)|$(mib "$(max_rss long-line)")|16|$(max_rss long-line) KiB; wall $(med_wall long-line) s; $(stat -c %s "$long") bytes")
    rm -f "$long"
    hole=$DIR/BK-zero-hole.log
    cp "$base" "$hole"
    truncate -s +1G "$hole"
    printf '\n+ 22 Dec 11:59:00 BINK Begin, binkd/1.1a-115/Linux after a crash\n' >> "$hole"
    prepare "$hole" ten.msk
    measure zero-hole bash -c "logweed /a $KEEP_DAYS ACTIVITY.LOG BK"
    MEM_ROWS+=("peak RSS, MiB (a 1 GiB hole of zero bytes)|$(mib "$(max_rss zero-hole)")|16|$(max_rss zero-hole) KiB; wall $(med_wall zero-hole) s; $(stat -c %s "$hole") bytes, $(du -k "$hole" | cut -f1) KiB on disk")
    prepare
    rm -f "$hole"
fi
# The masks' memory, whatever LOGWEED.MSK holds: at most twice its size
# plus 8 MiB. The 100 MiB mask is as long as the mask file; the million
# masks are short, all different ("Q" and a count in letters).
MASK_ROWS=()
if room_for $((256 * 1024)) "the mask files"; then
    base=$(log_for BK 16M lf)
    for kind in "one-line 100M one mask of 100 MiB" "short 1000000n 1,000,000 masks"; do
        read -r form size what <<<"$kind"
        python3 "$here/mask_file.py" "$form" "$size" "$WORK/$form.msk"
        bytes=$(stat -c %s "$WORK/$form.msk")
        prepare "$base" "$form.msk"
        measure "masks-$form" bash -c "logweed /a $KEEP_DAYS ACTIVITY.LOG BK"
        bound=$(awk -v b="$bytes" 'BEGIN{printf "%.2f", (2 * b + 8 * 1048576) / 1048576}')
        MASK_ROWS+=("peak RSS, MiB (LOGWEED.MSK: $what)|$(mib "$(max_rss "masks-$form")")|$bound|$(max_rss "masks-$form") KiB; the file $bytes bytes; wall $(med_wall "masks-$form") s")
        rm -f "$WORK/$form.msk"
    done
    prepare
fi
section() {   # TITLE ROW...: a section of goals from rows GOAL|VALUE|LIMIT|DETAIL
    local r goal value limit detail
    echo
    echo "## $1"
    shift
    header "measured"
    for r; do
        IFS='|' read -r goal value limit detail <<<"$r"
        row "$goal" "$value" "$limit" "$detail"
    done
}
if [ ${#MEM_ROWS[@]} -gt 0 ]; then
    section "memory on logs that are not ordinary (one run each, /a and 10 masks)" "${MEM_ROWS[@]}"
fi
if [ ${#MASK_ROWS[@]} -gt 0 ]; then
    section "memory of the masks (one run each, /a, the 16 MiB BK LF log; the limit: twice the mask file's size plus 8 MiB)" \
        "${MASK_ROWS[@]}"
fi
