#!/usr/bin/env python3
"""Turns a `tmux capture-pane -p -e -N` capture into a grid of cells and
compares it with golden files, or writes them.

Each golden picture is two files:

  NAME.txt      the text of the pane, one line per row, trailing blanks dropped
  NAME.colours  one letter per cell, one line per row; the header lines
                "# x = HH  name" say which text attribute each letter stands
                for: HH is the attribute byte in hex (blink and background in
                the first digit, foreground in the second), "--" the
                terminal's default colours.

Comparison is cell for cell: every row padded with blanks to the pane's width,
every cell's character and its colours.

  pane_grid.py compare CAPTURE GOLDEN-BASE --cols N [--mask REGEX=TEXT ...]
  pane_grid.py update  CAPTURE GOLDEN-BASE --cols N [--mask REGEX=TEXT ...]
  pane_grid.py text    CAPTURE --cols N        (the text grid, for checks)
  pane_grid.py attrs   CAPTURE --cols N        (hex attribute per cell)

A mask rewrites parts of a row's text that vary from run to run (a memory
figure) before the comparison, in the capture and in the golden file alike;
the replacement is padded with blanks to the width of what it replaces.
"""

import argparse
import re
import sys

# ANSI colour numbers (red 1, green 2, yellow 3, blue 4, ...) back to the
# PC's (blue 1, green 2, cyan 3, red 4, ...).
PC_COLOUR = [0, 4, 2, 6, 1, 5, 3, 7]

NAMES = [
    "black", "blue", "green", "cyan", "red", "magenta", "brown", "light grey",
    "dark grey", "light blue", "light green", "light cyan", "light red",
    "light magenta", "yellow", "bright white",
]

LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"

CSI = re.compile(r"\x1b\[([0-9;:?]*)([@-~])")
OTHER_ESCAPE = re.compile(r"\x1b[^\[][^A-Za-z]*[A-Za-z]?")


class Pen:
    """The SGR state, carried from cell to cell and from row to row, as
    tmux writes a capture."""

    def __init__(self):
        self.reset()

    def reset(self):
        self.fg = None  # None: default colour
        self.bg = None
        self.blink = False
        self.other = ""  # bold, underline, reverse ...: should never show

    def apply(self, params):
        codes = [int(p) if p.isdigit() else 0 for p in re.split("[;:]", params)] if params else [0]
        i = 0
        while i < len(codes):
            c = codes[i]
            i += 1
            if c == 0:
                self.reset()
            elif c == 5:
                self.blink = True
            elif c == 25:
                self.blink = False
            elif 30 <= c <= 37:
                self.fg = PC_COLOUR[c - 30]
            elif 90 <= c <= 97:
                self.fg = PC_COLOUR[c - 90] + 8
            elif c == 39:
                self.fg = None
            elif 40 <= c <= 47:
                self.bg = PC_COLOUR[c - 40]
            elif 100 <= c <= 107:
                self.bg = PC_COLOUR[c - 100] + 8
            elif c == 49:
                self.bg = None
            elif c in (38, 48):
                # 256 colours or true colour: the program sends neither.
                mode = codes[i] if i < len(codes) else 0
                i += 2 if mode == 5 else 4
                self.other += "x"
            elif c in (1, 2, 3, 4, 7, 8, 9):
                self.other += str(c)
            elif c in (22, 23, 24, 27, 28, 29):
                self.other = ""

    def code(self):
        """Two characters: background (with 8 for blinking) and foreground in
        hex, as a PC attribute byte; "-" for a default colour."""
        if self.bg is None:
            high = "*" if self.blink else "-"
        elif self.bg > 7:
            high = "!"  # a bright background: the program never asks for one
        else:
            high = "%X" % (self.bg + (8 if self.blink else 0))
        low = "-" if self.fg is None else "%X" % self.fg
        return high + low + self.other


def parse_capture(data, cols):
    """Rows of (character, colour code) cells, each row exactly cols wide."""
    pen = Pen()
    rows = []
    for line in data.split("\n"):
        cells = []
        pos = 0
        while pos < len(line):
            ch = line[pos]
            if ch == "\x1b":
                m = CSI.match(line, pos)
                if m:
                    if m.group(2) == "m":
                        pen.apply(m.group(1))
                    pos = m.end()
                    continue
                m = OTHER_ESCAPE.match(line, pos)
                pos = m.end() if m else pos + 1
                continue
            cells.append((ch, pen.code()))
            pos += 1
        rows.append(cells)
    if rows and rows[-1] == []:
        rows.pop()  # the capture's last line end
    grid = []
    for cells in rows:
        cells = cells[:cols]
        cells += [(" ", "--")] * (cols - len(cells))
        grid.append(cells)
    return grid


def parse_masks(mask_args):
    masks = []
    for arg in mask_args or []:
        pattern, _, replacement = arg.partition("=")
        masks.append((re.compile(pattern), replacement))
    return masks


def masked(text, masks):
    """Each match gives way to the mask's text, padded with blanks to the
    match's width, so that the row keeps its columns."""
    for pattern, replacement in masks:
        text = pattern.sub(lambda m, r=replacement: r.ljust(len(m.group(0))), text)
    return text


def text_rows(grid, masks):
    return [masked("".join(ch for ch, _ in row), masks).rstrip(" ") for row in grid]


def colour_name(code):
    if code == "--":
        return "default colours"
    try:
        attr = int(code[:2], 16)
    except ValueError:
        return "unusual: " + code
    name = NAMES[attr & 0x0F] + " on " + NAMES[(attr >> 4) & 0x07]
    if attr & 0x80:
        name = "blinking " + name
    return name + (" + other attributes " + code[2:] if len(code) > 2 else "")


def write_golden(grid, base, masks):
    with open(base + ".txt", "w", encoding="utf-8") as out:
        for row in text_rows(grid, masks):
            out.write(row + "\n")
    legend = {}
    for row in grid:
        for _, code in row:
            if code not in legend:
                if len(legend) == len(LETTERS):
                    sys.exit("pane_grid: too many colours for one letter each")
                legend[code] = LETTERS[len(legend)]
    with open(base + ".colours", "w", encoding="utf-8") as out:
        out.write("# one letter per cell, one line per row; the letters stand for:\n")
        for code, letter in legend.items():
            out.write("# %s = %-4s %s\n" % (letter, code, colour_name(code)))
        for row in grid:
            out.write("".join(legend[code] for _, code in row) + "\n")


def read_colours(path):
    legend = {}
    rows = []
    legend_line = re.compile(r"^# (\S) = (\S+)")
    with open(path, encoding="utf-8") as f:
        for line in f.read().split("\n"):
            if line.startswith("#"):
                m = legend_line.match(line)
                if m:
                    legend[m.group(1)] = m.group(2)
                continue
            if line:
                rows.append([legend.get(letter, "?" + letter) for letter in line])
    return rows


def compare(grid, base, masks, cols):
    failures = []
    with open(base + ".txt", encoding="utf-8") as f:
        want_text = f.read().split("\n")
    if want_text and want_text[-1] == "":
        want_text.pop()
    got_text = text_rows(grid, masks)
    if len(want_text) != len(got_text):
        failures.append("text: want %d rows, got %d" % (len(want_text), len(got_text)))
    for r in range(min(len(want_text), len(got_text))):
        want = masked(want_text[r], masks).ljust(cols)
        got = got_text[r].ljust(cols)
        if want != got:
            col = next(i for i in range(cols) if i >= len(want) or i >= len(got) or want[i] != got[i])
            failures.append("text row %d differs from column %d:\n  want |%s|\n  got  |%s|"
                            % (r, col, want.rstrip(), got.rstrip()))

    want_colours = read_colours(base + ".colours")
    if len(want_colours) != len(grid):
        failures.append("colours: want %d rows, got %d" % (len(want_colours), len(grid)))
    # Wrong cells are told in runs: neighbours on a row with the same colours.
    runs = []
    for r in range(min(len(want_colours), len(grid))):
        want_row = want_colours[r] + ["(none)"] * (cols - len(want_colours[r]))
        for c in range(cols):
            want, (ch, got) = want_row[c], grid[r][c]
            if want == got:
                continue
            last = runs[-1] if runs else None
            if last and last[0] == r and last[2] == c - 1 and last[3] == want and last[4] == got:
                last[2] = c
                last[5] += ch
            else:
                runs.append([r, c, c, want, got, ch])
    for r, first, last, want, got, chars in runs[:20]:
        cells = "col %d" % first if first == last else "cols %d-%d" % (first, last)
        failures.append("colours at row %d %s ('%s'): want %s (%s), got %s (%s)"
                        % (r, cells, chars, want, colour_name(want), got, colour_name(got)))
    if len(runs) > 20:
        failures.append("... and %d more runs of cells with wrong colours" % (len(runs) - 20))
    return failures


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("mode", choices=["compare", "update", "text", "attrs"])
    ap.add_argument("capture")
    ap.add_argument("golden", nargs="?")
    ap.add_argument("--cols", type=int, required=True)
    ap.add_argument("--mask", action="append")
    args = ap.parse_args()
    with open(args.capture, encoding="utf-8", errors="replace") as f:
        grid = parse_capture(f.read(), args.cols)
    masks = parse_masks(args.mask)
    if args.mode == "text":
        for row in text_rows(grid, masks):
            print(row)
    elif args.mode == "attrs":
        for row in grid:
            print(" ".join(code for _, code in row))
    elif args.mode == "update":
        write_golden(grid, args.golden, masks)
    else:
        failures = compare(grid, args.golden, masks, args.cols)
        for failure in failures:
            print("FAIL: %s: %s" % (args.golden.rsplit("/", 1)[-1], failure))
        sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
