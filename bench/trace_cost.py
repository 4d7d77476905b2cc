#!/usr/bin/env python3
"""Splits the wall time of one traced logweed run into the copy, the syncs
and what is left: the run's fixed cost.

usage: trace_cost.py TRACE BINARY LOG [TOP]
  TRACE   the output of `strace -f -tt -T -o TRACE ...` of one run
  BINARY  the path of the program that was run (its execve starts the clock)
  LOG     the log's file name, as given to the program
  TOP     how many of the largest items of the fixed cost to list (default 6)

Only the program's main thread counts towards the wall time; its other
threads (the background fdatasync) are listed, as they overlap the copy.
The time between two system calls goes to the copy when both calls belong
to it (the lines are being scanned and masked); else to the fixed cost.
The copy is read, write and fadvise64 on the log, the work files
(TMPn.$$$) and the day's archive file; the syncs are fsync, fdatasync,
sync_file_range (and a wait for a thread while it syncs); freeing is the
close that drops the last reference to the replaced log, whose blocks the
file system frees then. Prints a breakdown, then one line for scripts:
  TRACE wall=MS sync=MS copy=MS free=MS fixed=MS calls=N nsync=N ncopy=N nfree=N
where calls counts every traced call from the execve on (threads and child
processes too) and the n* the main thread's calls of each part.
"""
import re
import sys

SYNC = {"fsync", "fdatasync", "sync_file_range", "syncfs", "sync", "msync"}
COPY = {"read", "write", "readv", "writev", "pwrite64", "fadvise64", "copy_file_range", "sendfile", "splice"}
SLEEP = {"clock_nanosleep", "nanosleep", "poll", "ppoll", "select", "pselect6", "epoll_wait", "epoll_pwait"}
WAIT = {"wait4", "waitid"}

LINE = re.compile(r"^(\d+)\s+(\d+):(\d+):(\d+\.\d+)\s+(.*)$")
CALL = re.compile(r"^(\w+)\((.*)$")
RESUMED = re.compile(r"^<\.\.\. (\w+) resumed>(.*)$")
RETURN = re.compile(r"\)\s+=\s+(-?\d+|\?|0x[0-9a-f]+)")
DURATION = re.compile(r"<(\d+\.\d+)>\s*$")


class Call:
    def __init__(self, pid, start, name, text):
        self.pid, self.start, self.name, self.text = pid, start, name, text
        self.dur = 0.0
        self.ret = None
        self.kind = "fixed"

    @property
    def end(self):
        return self.start + self.dur

    def first_fd(self):
        m = re.match(r"(-?\d+)", self.text)
        return int(m.group(1)) if m else None


def parse(path):
    calls, pending, exits = [], {}, {}
    last = None
    day = 0.0
    with open(path, errors="replace") as f:
        for raw in f:
            m = LINE.match(raw.rstrip("\n"))
            if not m:
                continue
            pid = int(m.group(1))
            t = int(m.group(2)) * 3600 + int(m.group(3)) * 60 + float(m.group(4)) + day
            if last is not None and t < last - 43200:   # past midnight
                day += 86400.0
                t += 86400.0
            last = t
            rest = m.group(5)
            if rest.startswith("+++"):
                exits[pid] = t
                continue
            if rest.startswith("---"):
                continue
            r = RESUMED.match(rest)
            if r:
                c = pending.pop(pid, None)
                if c is None:
                    continue
                c.text += r.group(2)
            else:
                cm = CALL.match(rest)
                if not cm:
                    continue
                c = Call(pid, t, cm.group(1), cm.group(2))
                calls.append(c)
                if rest.endswith("<unfinished ...>"):
                    c.text = c.text[: -len("<unfinished ...>")]
                    pending[pid] = c
                    continue
            returns = RETURN.findall(c.text)
            if returns:
                c.ret = returns[-1]
            d = DURATION.search(c.text)
            if d:
                c.dur = float(d.group(1))
    calls.sort(key=lambda c: c.start)
    return calls, exits


def fmt_ms(s):
    return "%.1f ms" % (s * 1000.0)


def main():
    trace, binary, log = sys.argv[1], sys.argv[2], sys.argv[3]
    top = int(sys.argv[4]) if len(sys.argv) > 4 else 6
    calls, exits = parse(trace)
    execs = [c for c in calls if c.name == "execve" and c.text.startswith('"%s"' % binary) and c.ret == "0"]
    if not execs:
        sys.exit("trace_cost.py: no execve of %s in %s" % (binary, trace))
    main_pid = execs[0].pid
    start = execs[0].start
    end = exits.get(main_pid)
    if end is None:
        sys.exit("trace_cost.py: the program's exit is not in %s" % trace)

    # Threads and child processes started by the program.
    threads, children = set(), set()
    for c in calls:
        if c.pid == main_pid and c.name in ("clone", "clone3", "fork", "vfork") and c.ret and c.ret.isdigit():
            (threads if "CLONE_THREAD" in c.text else children).add(int(c.ret))

    copy_file = re.compile(r"(^|/)(%s|TMP\d+\.\$\$\$|\d+\.[A-Za-z]{2})$" % re.escape(log.split("/")[-1]))
    log_file = re.compile(r"(^|/)%s$" % re.escape(log.split("/")[-1]))
    fds = {}
    own = [c for c in calls if c.start >= start and (c.pid == main_pid or c.pid in threads)]
    syncing = [c for c in own if c.pid in threads and c.name in SYNC]
    for c in own:
        fd = c.first_fd()
        path = fds.get(fd) if fd is not None else None
        if c.name in SYNC:
            c.kind = "sync"
        elif c.name in COPY and path and copy_file.search(path):
            c.kind = "copy"
        elif c.name == "close" and path and log_file.search(path):
            c.kind = "free"
        elif c.name == "futex" and "WAIT" in c.text and any(s.start < c.end and c.start < s.end for s in syncing):
            c.kind = "sync"
        # fd bookkeeping after the call
        if c.ret and c.ret.isdigit():
            if c.name in ("openat", "open", "creat"):
                p = re.search(r'"([^"]*)"', c.text)
                if p:
                    fds[int(c.ret)] = p.group(1)
            elif (c.name == "fcntl" and "F_DUPFD" in c.text) or c.name in ("dup", "dup2", "dup3"):
                fds[int(c.ret)] = path
        if c.name == "close" and fd is not None:
            fds.pop(fd, None)

    mine = [c for c in own if c.pid == main_pid]
    wall = end - start
    totals = {"sync": 0.0, "copy": 0.0, "free": 0.0, "fixed": 0.0}
    items = []   # (duration, description) of the fixed cost
    for i, c in enumerate(mine):
        nxt = mine[i + 1].start if i + 1 < len(mine) else end
        dur = min(c.dur, max(0.0, nxt - c.start))
        totals[c.kind] += dur
        if c.kind == "fixed" and c.name not in WAIT and c.name not in ("clone", "clone3", "vfork"):
            items.append((dur, c.start, "%s(%s" % (c.name, c.text[:70].rstrip())))
        gap = max(0.0, nxt - c.start - dur)
        after = mine[i + 1] if i + 1 < len(mine) else None
        in_copy = after is not None and {c.kind, after.kind} <= {"copy", "sync"} and "copy" in (c.kind, after.kind)
        totals["copy" if in_copy else "fixed"] += gap
        if not in_copy and gap > 0:
            items.append((gap, c.start + dur, "between %s and %s (user time, or waiting for the CPU)"
                          % (c.name, after.name if after else "the exit")))

    # Named parts of the fixed cost.
    cfg = next((c for c in mine if "LOGWEED.CFG" in c.text), None)
    startup = (cfg.start - start) if cfg else 0.0
    spawn = 0.0
    spawned = []
    for c in mine:
        if c.name in ("clone", "clone3", "fork", "vfork") and c.ret and c.ret.isdigit() and int(c.ret) in children:
            reaped = next((w for w in mine if w.name in WAIT and w.start >= c.start and w.ret == c.ret), None)
            if reaped:
                spawn += reaped.end - c.start
                argv = next((e.text for e in calls if e.pid == int(c.ret) and e.name == "execve"), "")
                name = argv.split(",")[0].strip('"') or "a child"
                spawned.append(name)
                items = [it for it in items if not (c.start <= it[1] < reaped.end)]
                items.append((reaped.end - c.start, c.start, "running %s: from its spawn until it is reaped" % name))
    sleeps = [c for c in mine if c.name in SLEEP]
    leases = [c for c in mine if c.name == "fcntl" and "LEASE" in c.text]

    # Sleeps close to each other are one wait loop: one item, from its
    # first sleep to the end of its last, with the calls it polls.
    loops, loop = [], []
    for c in sleeps:
        if loop and sum(1 for x in mine if loop[-1].start < x.start < c.start) > 4:
            loops.append(loop)
            loop = []
        loop.append(c)
    if loop:
        loops.append(loop)
    for lp in loops:
        if len(lp) < 2:
            continue
        a, b = lp[0].start, lp[-1].end
        polled = sorted({re.sub(r"^-?\d+, ", "", x.text.split(")")[0]) if x.name == "fcntl" else x.name
                         for x in mine if a < x.start < b and x.name not in SLEEP})
        items = [it for it in items if not (a <= it[1] < b)]
        items.append((b - a, a, "a wait loop: %d sleeps of %s, polling %s" % (
            len(lp), fmt_ms(sum(x.dur for x in lp) / len(lp)), ", ".join(polled) or "nothing")))

    print("  wall %s (from the execve to the exit; %d system calls traced, %d of them by the main thread)"
          % (fmt_ms(wall), sum(1 for c in calls if start <= c.start <= end), len(mine)))
    nsync = {}
    for c in mine:
        if c.kind == "sync":
            nsync.setdefault(c.name, []).append(c.dur)
    print("  syncs on the main thread: %s (%s)" % (fmt_ms(totals["sync"]), ", ".join(
        "%s x%d %s" % (n, len(v), fmt_ms(sum(v))) for n, v in sorted(nsync.items())) or "none"))
    ncopy = sum(1 for c in mine if c.kind == "copy")
    print("  copy: %s (%d reads, writes and fadvise64 on the log, work files and archive, and the scanning between them)"
          % (fmt_ms(totals["copy"]), ncopy))
    print("  freeing the replaced log (its last close): %s" % fmt_ms(totals["free"]))
    print("  fixed cost, what is left: %s" % fmt_ms(totals["fixed"]))
    print("    start-up (execve to reading LOGWEED.CFG: loading, libfaketime, locale): %s" % fmt_ms(startup))
    if spawned:
        print("    the archiver (%s), spawn to reaped: %s" % (", ".join(spawned), fmt_ms(spawn)))
    if sleeps:
        print("    sleeps: %d, %s in all (the longest %s)" % (len(sleeps), fmt_ms(sum(c.dur for c in sleeps)),
                                                           fmt_ms(max(c.dur for c in sleeps))))
    if leases:
        print("    lease calls (F_SETLEASE, F_GETLEASE): %d" % len(leases))
    rest = totals["fixed"] - startup - spawn - sum(c.dur for c in sleeps)
    print("    the rest (the other system calls and the time between them): %s" % fmt_ms(max(0.0, rest)))
    items.sort(reverse=True)
    print("  the largest items of the fixed cost:")
    for dur, at, what in items[:top]:
        print("    %8s at +%7.1f ms  %s" % (fmt_ms(dur), (at - start) * 1000.0, what))
    for tid in sorted(threads):
        tc = [c for c in own if c.pid == tid and c.name in SYNC]
        if tc:
            print("  thread %d: %s, at +%.1f ms (overlaps the main thread)" % (
                tid, ", ".join("%s %s" % (c.name, fmt_ms(c.dur)) for c in tc), (tc[0].start - start) * 1000.0))
    count = {k: sum(1 for c in mine if c.kind == k) for k in ("sync", "copy", "free")}
    every = sum(1 for c in calls if start <= c.start <= end)
    print("TRACE wall=%.2f sync=%.2f copy=%.2f free=%.2f fixed=%.2f calls=%d nsync=%d ncopy=%d nfree=%d" % (
        wall * 1e3, totals["sync"] * 1e3, totals["copy"] * 1e3, totals["free"] * 1e3, totals["fixed"] * 1e3, every,
        count["sync"], count["copy"], count["free"]))


if __name__ == "__main__":
    main()
