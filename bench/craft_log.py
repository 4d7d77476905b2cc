#!/usr/bin/env python3
"""Copies a log and mixes in the line forms that text mode must get right.

usage: craft_log.py IN OUT [ENDING]
  ENDING  how the log ends: "text" (a last line without a line end, the
          default), "ctrlz" (that line, then a 0x1A byte), "crz" (a line
          end, then a lone CR and a 0x1A: an end piece that holds no text)

At a tenth, a half and nine tenths of the lines, copies of the neighbouring
line are put in with: a lone CR inside, a 0x1A inside, a bare LF end, a
0x1A byte standing between lines, a CR CR LF end, an empty CR LF line, a CR
that splits a mask word, and a line of about 1.5 MiB (longer than the
trimmer's read buffer) that ends in a mask word. The result is
deterministic.
"""
import sys


def oddities(line):
    body = line.rstrip(b"\r\n")
    cut = min(len(body), 24)
    head, tail = body[:cut], body[cut:]
    return [
        head + b"\r" + tail + b"\r\n",          # a lone CR inside
        head + b"\x1a" + tail + b"\r\n",        # a 0x1A inside
        body + b" bare\n",                      # a bare LF
        b"\x1a",                                # an end byte between lines
        body + b" crcr\r\r\n",                  # CR CR LF
        b"\r\n",                                # an empty line
        head + b" Dial\ring 555-1234\r\n",      # a CR that splits "Dialing "
        head + b" " + b"x y " * 393216 + b"Trying again\r\n",  # about 1.5 MiB
    ]


def main():
    src, dst = sys.argv[1], sys.argv[2]
    ending = sys.argv[3] if len(sys.argv) > 3 else "text"
    with open(src, "rb") as f:
        data = f.read()
    if data.endswith(b"\x1a"):
        data = data[:-1]
    lines = data.splitlines(keepends=True)
    n = len(lines)
    marks = {n // 10, n // 2, (9 * n) // 10}
    with open(dst, "wb") as out:
        for i, line in enumerate(lines):
            out.write(line)
            if i in marks:
                for odd in oddities(line):
                    out.write(odd)
        last = lines[-1].rstrip(b"\r\n") if lines else b"last"
        if ending == "text":
            out.write(last + b" no line end")
        elif ending == "ctrlz":
            out.write(last + b" no line end\x1a")
        else:
            out.write(b"\r\x1a")


if __name__ == "__main__":
    main()
