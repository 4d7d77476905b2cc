#!/usr/bin/env python3
"""Copies a BinkleyTerm log, putting one very long line in at three
quarters of its lines (in the part a trim of half the days keeps).

usage: long_line_log.py IN OUT BYTES
  BYTES  the long line's length, its LF included

The long line is dated like the line before it (that line's first 23
bytes: the status character, the date, the time and the mailer's name)
and goes on with words that no mask of bench/masks matches, so that it is
kept whole. It is written in pieces: the script's memory does not grow
with it.
"""
import sys

PIECE = 1 << 20


def main():
    src, dst, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with open(src, "rb") as f:
        lines = f.read().splitlines(keepends=True)
    at = (3 * len(lines)) // 4
    head = lines[at][:23].rstrip(b"\r\n") + b" "
    filler = b"a very long line of words " * (PIECE // 26)
    with open(dst, "wb") as out:
        out.writelines(lines[: at + 1])
        out.write(head)
        left = size - len(head) - 1
        while left > 0:
            piece = filler[: min(left, len(filler))]
            out.write(piece)
            left -= len(piece)
        out.write(b"\n")
        out.writelines(lines[at + 1:])


if __name__ == "__main__":
    main()
