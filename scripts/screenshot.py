#!/usr/bin/env python3
"""Draws a terminal capture as an SVG picture of a DOS text screen.

Reads what `tmux capture-pane -p -e -N` wrote (UTF-8 text with ANSI SGR
colours) and draws it on a grid of 9 by 16 pixel cells, the VGA text mode's,
in the 16 colours of the VGA palette:

  - the background of every cell, one rectangle per run of cells;
  - box lines, shade and block characters as drawings that join from cell to
    cell, the way the VGA font's did;
  - all other text in a monospace font, each character in its cell.

Blinking cells are drawn in their visible state. The SGR codes map back to
the PC's colours: 30-37 and 40-47 the dark ones, 90-97 the bright
foregrounds; the terminal's default colours are light grey on black.

Usage:
  tmux capture-pane -p -e -N -t PANE > screen.ansi
  scripts/screenshot.py screen.ansi -o screen.svg [--cols 80] [--rows 25]
"""

import argparse
import re
import sys
from xml.sax.saxutils import escape

CELL_W = 9
CELL_H = 16

# The VGA palette, by PC colour number.
PALETTE = [
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
]
DEFAULT_FG = 7
DEFAULT_BG = 0

# ANSI colour numbers (red 1, green 2, yellow 3, blue 4, ...) to the PC's.
PC_COLOUR = [0, 4, 2, 6, 1, 5, 3, 7]

CSI = re.compile(r"\x1b\[([0-9;:?]*)([@-~])")
OTHER_ESCAPE = re.compile(r"\x1b[^\[][^A-Za-z]*[A-Za-z]?")

FONT = "'Px437 IBM VGA 9x16', 'Perfect DOS VGA 437', 'DejaVu Sans Mono', 'Liberation Mono', Consolas, monospace"


# --- reading the capture ------------------------------------------------------

def parse_capture(data):
    """Rows of cells (character, foreground, background, blinking); the SGR
    state carries over from row to row, as tmux writes it."""
    fg, bg, blink = DEFAULT_FG, DEFAULT_BG, False
    rows = []
    for line in data.split("\n"):
        cells = []
        pos = 0
        while pos < len(line):
            if line[pos] != "\x1b":
                cells.append((line[pos], fg, bg, blink))
                pos += 1
                continue
            m = CSI.match(line, pos)
            if not m:
                m = OTHER_ESCAPE.match(line, pos)
                pos = m.end() if m else pos + 1
                continue
            pos = m.end()
            if m.group(2) != "m":
                continue
            codes = [int(p) if p.isdigit() else 0 for p in re.split("[;:]", m.group(1))] if m.group(1) else [0]
            i = 0
            while i < len(codes):
                c = codes[i]
                i += 1
                if c == 0:
                    fg, bg, blink = DEFAULT_FG, DEFAULT_BG, False
                elif c == 5:
                    blink = True
                elif c == 25:
                    blink = False
                elif 30 <= c <= 37:
                    fg = PC_COLOUR[c - 30]
                elif 90 <= c <= 97:
                    fg = PC_COLOUR[c - 90] + 8
                elif c == 39:
                    fg = DEFAULT_FG
                elif 40 <= c <= 47:
                    bg = PC_COLOUR[c - 40]
                elif 100 <= c <= 107:
                    bg = PC_COLOUR[c - 100] + 8
                elif c == 49:
                    bg = DEFAULT_BG
                elif c in (38, 48):  # 256 colours or true colour: not in the palette
                    mode = codes[i] if i < len(codes) else 0
                    i += 2 if mode == 5 else 4
        rows.append(cells)
    if rows and not rows[-1]:
        rows.pop()
    return rows


def square(rows, cols, nrows):
    """The rows cut or filled with blank cells to nrows by cols."""
    blank = (" ", DEFAULT_FG, DEFAULT_BG, False)
    rows = [r[:cols] + [blank] * (cols - len(r[:cols])) for r in rows[:nrows]]
    rows += [[blank] * cols for _ in range(nrows - len(rows))]
    return rows


# --- box lines ------------------------------------------------------------------

# Each box character as the weight of its four arms (up, down, left, right):
# 0 none, 1 single line, 2 double line.
def _box_table():
    table = {}
    arms_by_char = {
        "─": "0011", "│": "1100", "┌": "0101", "┐": "0110", "└": "1001", "┘": "1010",
        "├": "1101", "┤": "1110", "┬": "0111", "┴": "1011", "┼": "1111",
        "═": "0022", "║": "2200", "╔": "0202", "╗": "0220", "╚": "2002", "╝": "2020",
        "╠": "2202", "╣": "2220", "╦": "0222", "╩": "2022", "╬": "2222",
        "╒": "0102", "╓": "0201", "╕": "0120", "╖": "0210", "╘": "1002", "╙": "2001",
        "╛": "1020", "╜": "2010", "╞": "1102", "╟": "2201", "╡": "1120", "╢": "2210",
        "╤": "0122", "╥": "0211", "╧": "1022", "╨": "2011", "╪": "1122", "╫": "2211",
    }
    for ch, arms in arms_by_char.items():
        table[ch] = tuple(int(a) for a in arms)
    return table


BOX = _box_table()
SHADES = {"░": 1, "▒": 2, "▓": 3}
BLOCKS = {"█": (0, 0, 1, 1), "▀": (0, 0, 1, 0.5), "▄": (0, 0.5, 1, 0.5), "▌": (0, 0, 0.5, 1), "▐": (0.5, 0, 0.5, 1)}

# Line centres inside a cell: single lines through the middle, the two lines
# of a double line one pixel either side of it, a dark pixel between them.
MID_X, MID_Y = 4.5, 8.5
GAP = 1


def _double_line_parts(start_arm, end_arm, near, far, mid, lo, hi):
    """The stretches of one of the two lines of a double line, along its
    axis: start_arm and end_arm are the arms it may run out on (left and
    right, or up and down), near and far the perpendicular arms on its own
    side and on the other; mid is the cell's middle, lo and hi its edges."""
    def stop(outward):
        if near == 2:
            return mid + outward * GAP  # cut by the double line across
        if far == 2:
            return mid - outward * GAP  # a corner or tee: the outer line
        return mid  # meets a single line across, or ends in the middle
    if start_arm == 2 and end_arm == 2 and near != 2:
        return [(lo, hi)]
    parts = []
    if start_arm == 2:
        parts.append((lo, stop(-1)))
    if end_arm == 2:
        parts.append((stop(1), hi))
    return [(a, b) for a, b in parts if b > a]


def box_segments(x0, y0, arms):
    """Line segments ((x1, y1), (x2, y2)) that draw one box character."""
    up, down, left, right = arms
    cx, cy = x0 + MID_X, y0 + MID_Y
    x1, y1 = x0 + CELL_W, y0 + CELL_H
    double_h = 2 in (left, right)
    double_v = 2 in (up, down)
    segs = []

    # Single arms, from the cell's edge inwards.
    if up == 1:
        end = cy
        if double_h:
            end = cy if down == 1 else (cy - GAP if left == 2 and right == 2 else cy + GAP)
        segs.append(((cx, y0), (cx, end)))
    if down == 1:
        start = cy
        if double_h:
            start = cy if up == 1 else (cy + GAP if left == 2 and right == 2 else cy - GAP)
        segs.append(((cx, start), (cx, y1)))
    if left == 1:
        end = cx
        if double_v:
            end = cx if right == 1 else (cx - GAP if up == 2 and down == 2 else cx + GAP)
        segs.append(((x0, cy), (end, cy)))
    if right == 1:
        start = cx
        if double_v:
            start = cx if left == 1 else (cx + GAP if up == 2 and down == 2 else cx - GAP)
        segs.append(((start, cy), (x1, cy)))

    # Double arms: two lines each, cut and joined at the middle.
    if double_h:
        for side, near, far in ((-1, up, down), (1, down, up)):
            y = cy + side * GAP
            for a, b in _double_line_parts(left, right, near, far, cx, x0, x1):
                segs.append(((a, y), (b, y)))
    if double_v:
        for side, near, far in ((-1, left, right), (1, right, left)):
            x = cx + side * GAP
            for a, b in _double_line_parts(up, down, near, far, cy, y0, y1):
                segs.append(((x, a), (x, b)))
    return segs


# --- drawing --------------------------------------------------------------------

def fmt(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def shade_pattern(pid, density, fg, bg):
    """The VGA font's shade glyphs as a tile: a quarter of the pixels lit
    (light shade), every second one (medium) or all but a quarter (dark), in
    staggered rows. The tile runs on from cell to cell."""
    if density == 2:
        width, ground, dots, ink = 2, None, [(1, 0), (0, 1)], fg
    elif density == 1:
        width, ground, dots, ink = 4, None, [(2, 0), (0, 1)], fg
    else:
        width, ground, dots, ink = 4, fg, [(2, 0), (0, 1)], bg
    parts = ['<pattern id="%s" width="%d" height="2" patternUnits="userSpaceOnUse">' % (pid, width)]
    if ground is not None:
        parts.append('<rect width="%d" height="2" fill="%s"/>' % (width, PALETTE[ground]))
    for x, y in dots:
        parts.append('<rect x="%d" y="%d" width="1" height="1" fill="%s"/>' % (x, y, PALETTE[ink]))
    parts.append("</pattern>")
    return "".join(parts)


def runs(cells, key):
    """(start, end, key value) for each run of neighbouring cells with the same key."""
    out = []
    start = 0
    for i in range(1, len(cells) + 1):
        if i == len(cells) or key(cells[i]) != key(cells[start]):
            out.append((start, i, key(cells[start])))
            start = i
    return out


def render(rows, title, margin):
    nrows, cols = len(rows), len(rows[0]) if rows else 0
    width, height = cols * CELL_W, nrows * CELL_H
    out = []
    out.append('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="%d %d %d %d">'
               % (width + 2 * margin, height + 2 * margin, -margin, -margin, width + 2 * margin, height + 2 * margin))
    out.append("<title>%s</title>" % escape(title))
    defs = {}
    body = []

    # The monitor's black around the text screen.
    body.append('<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>'
                % (-margin, -margin, width + 2 * margin, height + 2 * margin, PALETTE[0]))

    # Backgrounds.
    body.append('<g shape-rendering="crispEdges">')
    for r, row in enumerate(rows):
        for a, b, bg in runs(row, lambda c: c[2]):
            if bg == 0:
                continue
            body.append('<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>'
                        % (a * CELL_W, r * CELL_H, (b - a) * CELL_W, CELL_H, PALETTE[bg]))

    # Shades and blocks.
    for r, row in enumerate(rows):
        for a, b, key in runs(row, lambda c: (c[0], c[1], c[2]) if c[0] in SHADES or c[0] in BLOCKS else None):
            if key is None:
                continue
            ch, fg, bg = key
            if ch in SHADES:
                pid = "shade%d-%d-%d" % (SHADES[ch], fg, bg)
                if pid not in defs:
                    defs[pid] = shade_pattern(pid, SHADES[ch], fg, bg)
                body.append('<rect x="%d" y="%d" width="%d" height="%d" fill="url(#%s)"/>'
                            % (a * CELL_W, r * CELL_H, (b - a) * CELL_W, CELL_H, pid))
            else:
                fx, fy, fw, fh = BLOCKS[ch]
                for c in range(a, b):
                    body.append('<rect x="%s" y="%s" width="%s" height="%s" fill="%s"/>'
                                % (fmt((c + fx) * CELL_W), fmt((r + fy) * CELL_H), fmt(fw * CELL_W),
                                   fmt(fh * CELL_H), PALETTE[fg]))
    body.append("</g>")

    # Box lines, one path per colour.
    paths = {}
    for r, row in enumerate(rows):
        for c, (ch, fg, _, _) in enumerate(row):
            if ch in BOX:
                for (x1, y1), (x2, y2) in box_segments(c * CELL_W, r * CELL_H, BOX[ch]):
                    paths.setdefault(fg, []).append("M%s %sL%s %s" % (fmt(x1), fmt(y1), fmt(x2), fmt(y2)))
    for fg, segs in sorted(paths.items()):
        body.append('<path d="%s" stroke="%s" stroke-width="1" stroke-linecap="square" fill="none" shape-rendering="crispEdges"/>'
                    % ("".join(segs), PALETTE[fg]))

    # Text, one element per run of characters in one colour, each character
    # placed in its cell by its own x. Some renderers place only a run's first
    # character and step on by the font's advance: DejaVu Sans Mono's is 0.602
    # em, so at 14.95 pixels it steps one cell, 9 pixels, too.
    body.append('<g font-family="%s" font-size="14.95" font-weight="bold" xml:space="preserve">' % escape(FONT, {'"': "&quot;"}))
    for r, row in enumerate(rows):
        def text_key(cell):
            ch = cell[0]
            if ch == " " or ch in BOX or ch in SHADES or ch in BLOCKS:
                return None
            return cell[1]
        for a, b, fg in runs(row, text_key):
            if fg is None:
                continue
            text = "".join(cell[0] for cell in row[a:b])
            xs = " ".join(fmt(c * CELL_W) for c in range(a, b))
            body.append('<text x="%s" y="%d" fill="%s">%s</text>'
                        % (xs, r * CELL_H + 12, PALETTE[fg], escape(text)))
    body.append("</g>")

    if defs:
        out.append("<defs>%s</defs>" % "".join(defs.values()))
    out.extend(body)
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter, epilog=__doc__)
    ap.add_argument("capture", help="output of tmux capture-pane -p -e -N ('-' for standard input)")
    ap.add_argument("-o", "--output", default="-", help="SVG file to write (default standard output)")
    ap.add_argument("--cols", type=int, help="screen width in cells (default: the widest row)")
    ap.add_argument("--rows", type=int, help="screen height in cells (default: the capture's rows)")
    ap.add_argument("--title", default="Text screen", help="the picture's title")
    ap.add_argument("--margin", type=int, default=8, help="black border around the screen, in pixels")
    args = ap.parse_args()

    if args.capture == "-":
        data = sys.stdin.read()
    else:
        with open(args.capture, encoding="utf-8", errors="replace") as f:
            data = f.read()
    rows = parse_capture(data)
    cols = args.cols or max((len(r) for r in rows), default=80)
    nrows = args.rows or len(rows)
    svg = render(square(rows, cols, nrows), args.title, args.margin)
    if args.output == "-":
        sys.stdout.write(svg)
    else:
        with open(args.output, "w", encoding="utf-8") as f:
            f.write(svg)


if __name__ == "__main__":
    main()
