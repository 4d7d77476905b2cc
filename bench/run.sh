#!/usr/bin/env bash
# Benchmarks logweed against the commands a user could run instead, side by
# side in one run, and prints each goal's ratio with PASS or MISS.
#
#   bench/run.sh              # 1 GiB logs in /tmp/logweed-bench
#   bench/run.sh -s 64M       # a quick run
#   bench/run.sh -s 1G -B     # also the 4 GiB log for the memory goal
#
# usage: bench/run.sh [-s SIZE] [-d DIR] [-n RUNS] [-b BINARY] [-B] [-T] [-k]
#   -s SIZE    log size for genlog (default 1G; k, M, G suffixes)
#   GENLOG     the log generator (default build-perf/tools/genlog/genlog,
#              built with the benchmarks)
#   -d DIR     where the logs are generated and reused (default /tmp/logweed-bench)
#   -n RUNS    timed runs per job after one untimed warm-up (default 5); the
#              median is reported
#   -b BINARY  the logweed to measure (default build-perf/src/main/logweed)
#   -B         also the 4 GiB log (only when the disk has room; deleted after)
#   -T         leave out the runs on a terminal (tmux)
#   -k         keep the work files (the logs are always kept for reuse)
#
# Every job runs on a fresh copy of its log, copied and synced before
# timing starts. logweed runs as `logweed /a 100 LOG TYPE` with ten masks,
# COUNTER on, EXPLODING NO, an archiver that exits at once (/bin/true), no
# terminal, and the clock pinned to 2026-12-22 12:00 with libfaketime (the
# monotonic clock not faked). The logs come from genlog (seed 1), 200 days
# up to 2026-12-22; BK and FD also with bare LF line ends (genlog --lf).
# The baselines are `cp LOG OUT && sync OUT` (a durable copy), the durable
# lower bound `cat LOG > new && sync new && mv new LOG && sync .` on the
# same file, and the mawk one-liner piped through `grep -vF -f masks` (the
# textbook trim). Wall times are the median of the runs; CPU is user +
# system time of the process and its children.
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
SIZE=1G
DIR=/tmp/logweed-bench
RUNS=5
BIN=$here/../build-perf/src/main/logweed
BIG=0
TERMINAL=1
KEEP=0
while getopts "s:d:n:b:BTkh" opt; do
    case $opt in
        s) SIZE=$OPTARG ;;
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
GENLOG=${GENLOG:-$here/../build-perf/tools/genlog/genlog}
FAKETIME_LIB=${FAKETIME_LIB:-$(ls /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1 2>/dev/null | head -n 1 || true)}
for tool in mawk grep /usr/bin/time python3; do
    command -v "$tool" >/dev/null || { echo "run.sh: $tool is needed" >&2; exit 2; }
done
[ -x "$BIN" ] || { echo "run.sh: no binary $BIN (build with -DLOGWEED_BENCH=ON)" >&2; exit 2; }
[ -x "$GENLOG" ] || { echo "run.sh: no log generator $GENLOG (build with -DLOGWEED_BENCH=ON)" >&2; exit 2; }
[ -n "$FAKETIME_LIB" ] || { echo "run.sh: libfaketime not found (apt-get install faketime)" >&2; exit 2; }
BIN=$(cd "$(dirname "$BIN")" && pwd)/$(basename "$BIN")
if [ "$TERMINAL" = 1 ] && ! command -v tmux >/dev/null; then
    echo "run.sh: no tmux: the terminal runs are left out" >&2
    TERMINAL=0
fi

TODAY=2026-12-22
KEEP_DAYS=100
SAVE=$(date -d "$TODAY - $KEEP_DAYS days" +%F)   # 2026-09-13
HOLE_DAYS=30
# The same log trimmed from the day behind the hole: found at once.
KEEP_BEHIND=$((KEEP_DAYS - HOLE_DAYS))
mkdir -p "$DIR"
WORK=$DIR/work
rm -rf "$WORK"
mkdir -p "$WORK"
[ "$KEEP" = 1 ] || trap 'rm -rf "$WORK"' EXIT

log_for() {   # TYPE [VARIANT] -> the log's path, made when missing
    local t=$1 v=${2:-} p
    p=$DIR/$t-$SIZE${v:+-$v}.log
    if [ ! -s "$p" ]; then
        if [ -z "$v" ] || [ "$v" = lf ]; then   # lf: the same form with bare LF line ends
            echo "run.sh: making $p" >&2
            "$GENLOG" --type "$t" --days 200 --end "$TODAY" --size "$SIZE" ${v:+--$v} -o "$p.part"
            mv "$p.part" "$p"
        else   # hole: no lines on the save date and the days behind it
            python3 "$here/drop_days.py" "$t" "$SAVE" "$HOLE_DAYS" "$(log_for "$t")" "$p.part"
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
# Results: name -> space-separated samples of wall, cpu and rss.
declare -A WALL CPU RSS

# prepare LOG: a fresh, synced copy as ACTIVITY.LOG; outputs of earlier runs gone.
prepare() {
    rm -f "$WORK"/ACTIVITY.LOG "$WORK"/OUT "$WORK"/*.BK "$WORK"/*.FD "$WORK"/*.DB "$WORK"/*.EZ \
          "$WORK"/TMP*.\$\$\$ "$WORK"/LOGWEED.MSK
    [ -n "${1:-}" ] && cp "$1" "$WORK/ACTIVITY.LOG"
    [ -n "${2:-}" ] && cp "$WORK/$2" "$WORK/LOGWEED.MSK"
    sync
}

# measure NAME CMD...: runs CMD in $WORK; records wall (s), CPU (s), max RSS (KiB).
measure() {
    local name=$1; shift
    local t0 t1 u s m try ok
    for try in 1 2 3; do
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
    RSS[$name]+="$m "
}

logweed() {   # the program with the clock pinned, as the goals have it
    env LD_PRELOAD="$FAKETIME_LIB" FAKETIME="$TODAY 12:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1 "$BIN" "$@"
}
export -f logweed
export FAKETIME_LIB TODAY BIN

median() { tr ' ' '\n' | awk 'NF' | sort -g | awk '{v[NR]=$1} END{ if (NR%2) print v[(NR+1)/2]; else printf "%.4f\n", (v[NR/2]+v[NR/2+1])/2 }'; }
med_wall() { median <<<"${WALL[$1]}"; }
med_cpu() { median <<<"${CPU[$1]}"; }
max_rss() { tr ' ' '\n' <<<"${RSS[$1]}" | awk 'NF' | sort -n | tail -n 1; }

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

# --- The jobs ---------------------------------------------------------------
TYPES=(BK FD DB EZ)
declare -A LOGS ERE
for t in "${TYPES[@]}"; do
    LOGS[$t]=$(log_for "$t")
    ERE[$t]=$(pattern "$t" "$SAVE")
done
HOLE=$(log_for BK hole)
# The Linux form of two of them: bare LF line ends, to be kept as they are.
LF_TYPES=(BK FD)
for t in "${LF_TYPES[@]}"; do LOGS[$t-lf]=$(log_for "$t" lf); done

job() {   # NAME: one timed run of the job of that name
    local name=$1 t
    case $name in
        cp+sync:*)
            t=${name#*:}; prepare
            measure "$name" sh -c "cp '${LOGS[$t]}' OUT && sync OUT" ;;
        mawk\|grep:*)
            t=${name#*:}; prepare
            measure "$name" sh -c "mawk 'f{print;next} /${ERE[$t]}/{f=1;print}' '${LOGS[$t]}' | grep -vF -f ten.msk > OUT || [ \$? = 1 ]" ;;
        logweed:*)   # logweed:TYPE or logweed:TYPE-lf
            t=${name#*:}; prepare "${LOGS[$t]}" ten.msk
            measure "$name" bash -c "logweed /a $KEEP_DAYS ACTIVITY.LOG ${t%-lf}" ;;
        floor:*)   # the durable floor: the log rewritten whole in its place
            t=${name#*:}; prepare "${LOGS[$t]}"
            measure "$name" sh -c "cat ACTIVITY.LOG > new && sync new && mv new ACTIVITY.LOG && sync ." ;;
        masks100)
            prepare "${LOGS[BK]}" hundred.msk
            measure "$name" bash -c "logweed /a $KEEP_DAYS ACTIVITY.LOG BK" ;;
        masks10)
            prepare "${LOGS[BK]}" ten.msk
            measure "$name" bash -c "logweed /a $KEEP_DAYS ACTIVITY.LOG BK" ;;
        hole-recalc)
            prepare "$HOLE" ten.msk
            measure "$name" bash -c "logweed /a $KEEP_DAYS ACTIVITY.LOG BK" ;;
        hole-at-once)
            prepare "$HOLE" ten.msk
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

JOBS=()
for t in "${TYPES[@]}"; do
    JOBS+=("cp+sync:$t" "mawk|grep:$t" "logweed:$t")
    # The LF log right behind the CR LF one, each next to its floor.
    [[ " ${LF_TYPES[*]} " == *" $t "* ]] && JOBS+=("floor:$t" "logweed:$t-lf" "floor:$t-lf")
done
JOBS+=(rm:BK masks10 masks100 hole-recalc hole-at-once)
[ "$TERMINAL" = 1 ] && JOBS+=(terminal)

echo "run.sh: $RUNS runs of ${#JOBS[@]} jobs on $SIZE logs in $DIR (one warm-up round first)" >&2
for ((round = 0; round <= RUNS; round++)); do
    for j in "${JOBS[@]}"; do job "$j"; done
    if [ "$round" = 0 ]; then WALL=(); CPU=(); RSS=(); fi   # the warm-up does not count
    echo "run.sh: round $round done" >&2
done

# The live counter on a terminal: how many writes and size calls the run makes.
COUNTER_CALLS=
if [ "$TERMINAL" = 1 ] && command -v strace >/dev/null; then
    prepare "${LOGS[BK]}" ten.msk
    on_terminal "strace -f -c -o .strace -e trace=write,fstat,newfstatat,statx,lseek,fsync,fdatasync $RUN_PINNED /a $KEEP_DAYS ACTIVITY.LOG BK"
    lines=$(grep -c '' "${LOGS[BK]}")
    COUNTER_CALLS=$(awk -v lines="$lines" '$NF ~ /^(write|fstat|newfstatat|statx|lseek|fsync|fdatasync)$/ {c[$NF]=$4} END{printf "%d log lines; calls: write %d, fstat %d, newfstatat %d, statx %d, lseek %d, fsync %d", lines, c["write"], c["fstat"], c["newfstatat"], c["statx"], c["lseek"], c["fsync"]}' "$WORK/.strace")
fi

# Peak memory on a 4 GiB log, when asked and when the disk has room.
BIG_RSS=
if [ "$BIG" = 1 ]; then
    need=$((14 * 1024 * 1024))   # KiB: the log, its copy, the new log and the archive, and room
    room=$(df -Pk "$DIR" | awk 'NR==2{print $4}')
    if [ "$room" -gt "$need" ]; then
        big=$DIR/BK-4G.log
        [ -s "$big" ] || "$GENLOG" --type BK --days 200 --end "$TODAY" --size 4G -o "$big"
        prepare "$big" ten.msk
        measure big bash -c "logweed /a $KEEP_DAYS ACTIVITY.LOG BK"
        BIG_RSS=$(max_rss big)
        BIG_WALL=$(med_wall big)
        prepare
        rm -f "$big"
    else
        echo "run.sh: not enough room for the 4 GiB log ($((room / 1024)) MiB free): left out" >&2
    fi
fi
prepare

# --- The report -------------------------------------------------------------
row() {   # GOAL MEASURED-RATIO LIMIT DETAIL
    local res
    res=$(awk -v r="$2" -v l="$3" 'BEGIN{print (r <= l) ? "PASS" : "MISS"}')
    printf '%-52s %7.3f  <= %-5s %-4s  %s\n' "$1" "$2" "$3" "$res" "$4"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.3f", a / b}'; }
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

echo
echo "# logweed $("$BIN" --version | cut -d' ' -f2) on $SIZE logs; $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'); $(findmnt -no FSTYPE,OPTIONS -T "$DIR" | cut -c1-60)"
printf '%-52s %7s  %-8s %-4s  %s\n' "goal" "ratio" "limit" "" "measured (medians of $RUNS runs; the ratio: median of the rounds' ratios)"
for t in "${TYPES[@]}"; do
    w=$(med_wall "logweed:$t"); c=$(med_cpu "logweed:$t")
    pw=$(med_wall "cp+sync:$t"); pc=$(med_cpu "mawk|grep:$t")
    row "$t whole job: wall / cp+sync" "$(paired WALL "logweed:$t" "cp+sync:$t")" 1.3 "$w s / $pw s"
    row "$t whole job: CPU / mawk|grep CPU" "$(paired CPU "logweed:$t" "mawk|grep:$t")" 0.3 "$c s / $pc s"
done
for t in "${LF_TYPES[@]}"; do
    row "$t LF log: CPU / the same log in CR LF" "$(paired CPU "logweed:$t-lf" "logweed:$t")" 1.15 \
        "$(med_cpu "logweed:$t-lf") s / $(med_cpu "logweed:$t") s"
    row "$t CR LF: wall / durable floor" "$(paired WALL "logweed:$t" "floor:$t")" 1.3 \
        "$(med_wall "logweed:$t") s / $(med_wall "floor:$t") s"
    row "$t LF: wall / durable floor" "$(paired WALL "logweed:$t-lf" "floor:$t-lf")" 1.3 \
        "$(med_wall "logweed:$t-lf") s / $(med_wall "floor:$t-lf") s"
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
[ -n "$COUNTER_CALLS" ] && echo "live counter on a terminal: $COUNTER_CALLS"
echo "for comparison: removing a synced copy of the BK log takes $(med_wall rm:BK) s here; a run pays it when the new log takes the old one's place"
row "recalculation (30 empty days) / found at once" "$(paired WALL hole-recalc hole-at-once)" 1.1 \
    "wall $(med_wall hole-recalc) s / $(med_wall hole-at-once) s; CPU $(med_cpu hole-recalc) s / $(med_cpu hole-at-once) s"
row "recalculation, CPU" "$(paired CPU hole-recalc hole-at-once)" 1.1 ""
row "100 masks / 10 masks (wall)" "$(paired WALL masks100 masks10)" 1.2 \
    "$(med_wall masks100) s / $(med_wall masks10) s"
row "100 masks / 10 masks (CPU)" "$(paired CPU masks100 masks10)" 1.2 \
    "$(med_cpu masks100) s / $(med_cpu masks10) s"
rss=$(max_rss logweed:BK)
row "peak RSS, MiB (BK $SIZE)" "$(awk -v k="$rss" 'BEGIN{printf "%.2f", k / 1024}')" 8 "$rss KiB"
if [ -n "$BIG_RSS" ]; then
    row "peak RSS, MiB (BK 4G)" "$(awk -v k="$BIG_RSS" 'BEGIN{printf "%.2f", k / 1024}')" 8 "$BIG_RSS KiB; wall $BIG_WALL s"
fi
echo
echo "# every sample (wall s / CPU s):"
for j in "${JOBS[@]}"; do printf '%-16s wall %s/ CPU %s\n' "$j" "${WALL[$j]}" "${CPU[$j]}"; done
