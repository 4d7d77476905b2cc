#!/usr/bin/env python3
"""Checks the layers of src/ against its include graph.

Each folder under src/ is a layer and includes only from the layers below
it (bottom up: platform, text, calendar, core, logformat; config, annotate
and screen side by side above them; archive, which may use the screen; trim;
main on top, which nothing includes from). No header of the POSIX or Linux
system interface is included above src/platform, and no .cpp file is longer
than 350 lines. Prints each breach as FILE:LINE: what, and exits 1 when
there is any.

    scripts/check-layers.py [SRC-DIR]     (default: the src/ beside this script)
"""
import re
import sys
from pathlib import Path

# What each layer may include from, besides itself.
BASE = ["platform", "text", "calendar", "core", "logformat"]
ALLOWED = {
    "platform": [],
    "text": ["platform"],
    "calendar": ["platform", "text"],
    "core": ["platform", "text", "calendar"],
    "logformat": ["platform", "text", "calendar", "core"],
    "config": BASE,
    "annotate": BASE,
    "screen": BASE,
    "archive": BASE + ["screen"],
    "trim": BASE + ["config", "annotate", "screen", "archive"],
    "main": BASE + ["config", "annotate", "screen", "archive", "trim"],
}

# Headers of the system interface rather than of C or C++: only src/platform
# makes system calls.
SYSTEM_HEADERS = {
    "unistd.h", "fcntl.h", "poll.h", "pty.h", "spawn.h", "signal.h", "termios.h", "dirent.h", "pwd.h",
    "grp.h", "pthread.h", "sched.h", "semaphore.h", "dlfcn.h", "netdb.h", "syslog.h", "utime.h", "utmp.h",
    "wait.h", "libgen.h", "fnmatch.h", "glob.h", "ftw.h", "langinfo.h", "iconv.h", "mqueue.h", "aio.h",
    "strings.h", "libutil.h", "util.h", "err.h", "paths.h", "shadow.h", "elf.h", "link.h", "malloc.h",
}
SYSTEM_PREFIXES = ("sys/", "linux/", "asm/", "arpa/", "netinet/", "net/", "attr/", "acl/", "bits/")

MAX_CPP_LINES = 350

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def system_header(name):
    return name in SYSTEM_HEADERS or name.startswith(SYSTEM_PREFIXES)


def check(src):
    breaches = []
    layers = sorted(p.name for p in src.iterdir() if p.is_dir())
    for layer in layers:
        if layer not in ALLOWED:
            breaches.append(f"{src / layer}: a folder that is no known layer (add it to {Path(__file__).name})")
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        layer = path.relative_to(src).parts[0]
        allowed = ALLOWED.get(layer)
        if allowed is None:
            continue
        text = path.read_text(encoding="utf-8", errors="replace").splitlines()
        if path.suffix == ".cpp" and len(text) > MAX_CPP_LINES:
            breaches.append(f"{path}: {len(text)} lines, more than {MAX_CPP_LINES}")
        for number, line in enumerate(text, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            bracket, name = m.groups()
            where = f"{path}:{number}"
            first = name.split("/")[0]
            if "/" in name and first in ALLOWED:
                if first == "main" and layer != "main":
                    breaches.append(f"{where}: includes {name}: nothing includes from src/main")
                elif first != layer and first not in allowed:
                    breaches.append(f"{where}: includes {name}: {layer} may use only "
                                    f"{', '.join(allowed) if allowed else 'no other layer'}")
            elif bracket == "<" and system_header(name) and layer != "platform":
                breaches.append(f"{where}: includes <{name}>: system headers belong in src/platform")
    return breaches


def main():
    src = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "src"
    if not src.is_dir():
        print(f"{sys.argv[0]}: no source folder {src}", file=sys.stderr)
        return 2
    breaches = check(src)
    for b in breaches:
        print(b)
    if breaches:
        print(f"{len(breaches)} breach(es) of the layers", file=sys.stderr)
        return 1
    print(f"layers: {src} keeps its layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
