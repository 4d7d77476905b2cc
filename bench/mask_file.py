#!/usr/bin/env python3
"""Writes a LOGWEED.MSK of one of the forms that stress the masks' memory.

usage: mask_file.py KIND SIZE OUT
  KIND  one-line       one mask of SIZE bytes (its LF included)
        short          masks of 2 to 6 bytes, all different: "Q" and a
                       count in letters, SIZE bytes
        one-byte       two-byte lines of one printable byte, SIZE bytes
        shared-prefix  masks of 100 to 400 bytes that share their first
                       80 bytes, SIZE bytes
        blank-crlf     short masks, blank lines, lines of CRs and CR LF
                       line ends, SIZE bytes
        line-ends      nothing but line ends (LF, CR LF, CR), SIZE bytes
        different-N    masks of N bytes, all different, of the printable
                       bytes but the blank, in order
  SIZE  bytes, with k, M or G for powers of 1024; or, for short, a count
        of masks with an n suffix (1000000n)

The text holds no word of a log that genlog writes (the words are made
of letters genlog does not put side by side), so no line is dropped and
a run copies the whole kept part. Deterministic; written in pieces, so
the script's memory does not grow with SIZE.
"""
import itertools
import random
import sys

PIECE = 1 << 20


def size_of(text):
    units = {"k": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    if text[-1] in units:
        return int(text[:-1]) * units[text[-1]]
    return int(text)


def word(rng, n):
    # q and x followed by consonants: not in genlog's vocabulary.
    return "".join(rng.choice("qxzjv") + rng.choice("qxzjvkw") for _ in range((n + 1) // 2))[:n]


def lines(kind, rng):
    if kind == "one-line":
        filler = ("qxz jvq " * (PIECE // 8)).encode()
        while True:
            yield filler
    if kind == "short":
        k = 0
        while True:
            # A count in base 26 behind a fixed letter: all different.
            n, digits = k, ""
            while True:
                digits += chr(ord("a") + n % 26)
                n //= 26
                if n == 0:
                    break
            yield ("Q" + digits + "\n").encode()
            k += 1
    if kind == "one-byte":
        while True:
            yield (chr(rng.randrange(33, 127)) + "\n").encode()
    if kind == "shared-prefix":
        prefix = "Qx shared beginning " + word(rng, 60)
        while True:
            yield (prefix + word(rng, rng.randrange(20, 320)) + "\n").encode()
    if kind == "blank-crlf":
        forms = ["\n", "\r\n", "\r\r\r\n", " \r\n", "\t tab line\n"]
        while True:
            yield (word(rng, rng.randrange(1, 12)) + "\r\n").encode()
            yield rng.choice(forms).encode()
    if kind.startswith("different-"):
        chars = bytes(range(33, 127))
        for t in itertools.product(chars, repeat=int(kind.split("-")[1])):
            yield bytes(t) + b"\n"
        return
    if kind == "line-ends":
        while True:
            yield rng.choice(["\n", "\r\n", "\r"]).encode()
    raise SystemExit("mask_file.py: unknown kind " + kind)


def main():
    kind, size, out = sys.argv[1], sys.argv[2], sys.argv[3]
    rng = random.Random(1)
    count = None
    if size.endswith("n"):
        count = int(size[:-1])
        left = None
    else:
        left = size_of(size)
    with open(out, "wb") as f:
        if kind == "one-line":
            filler = next(lines(kind, rng))
            while left > 1:
                piece = filler[: left - 1]
                f.write(piece)
                left -= len(piece)
            f.write(b"\n")
            return
        buf = []
        have = 0
        for n, line in enumerate(lines(kind, rng)):
            if count is not None:
                if n == count:
                    break
            elif len(line) > left:
                break
            else:
                left -= len(line)
            buf.append(line)
            have += len(line)
            if have >= PIECE:
                f.write(b"".join(buf))
                buf, have = [], 0
        f.write(b"".join(buf))


if __name__ == "__main__":
    main()
