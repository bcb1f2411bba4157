#!/usr/bin/env python3
"""The reference the matrix compares the reader with: zorabel-replay's screens painted cell by
cell with nothing but cursor moves, colours and text, in the terminal it runs in.

paint.py SCREENS COLOURS ROWS CONTROL DONE
  SCREENS  zorabel-replay's output (JSON lines)
  COLOURS  direct, sixteen or eight: the colours the reader uses in this terminal
  ROWS     25, or 24 for a terminal one row short (grid row 23 left out)
  CONTROL  a FIFO: each line read is the number of a screen to paint
  DONE     a file that gets a line once that screen has gone out: its number and the
           terminal's rows and columns then (some terminals settle their size after the
           command has started)
"""
import json
import os
import signal
import sys
import termios
import tty

CGA = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
       0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
# A PC colour's place among a terminal's eight.
ANSI = [0, 4, 2, 6, 1, 5, 3, 7]
# The PC's glyphs for the codes Python's cp437 leaves as controls.
LOW = ("\u0020\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a"
       "\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190"
       "\u221f\u2194\u25b2\u25bc")
LEFT_OUT = 23  # the blank row a 24-row terminal goes without


def glyph(code):
    if code in (0, 32, 255):
        return " "
    if code < 32:
        return LOW[code]
    if code == 127:
        return "\u2302"
    return bytes([code]).decode("cp437")


def rendition(attribute, mode):
    foreground, background = attribute & 15, (attribute >> 4) & 7
    parts = ["0"]
    if attribute & 128:
        parts.append("5")
    if mode == "direct":
        for lead, colour in (("38", foreground), ("48", background)):
            rgb = CGA[colour]
            parts.append("%s;2;%d;%d;%d" % (lead, rgb >> 16, (rgb >> 8) & 255, rgb & 255))
    elif mode == "sixteen":
        parts.append(str((90 if foreground >= 8 else 30) + ANSI[foreground & 7]))
        parts.append(str(40 + ANSI[background]))
    else:
        if foreground >= 8:
            parts.append("1")
        parts.append(str(30 + ANSI[foreground & 7]))
        parts.append(str(40 + ANSI[background]))
    return "\x1b[" + ";".join(parts) + "m"


def paint(screen, mode, rows):
    chars = [bytes.fromhex(row) for row in screen["chars"]]
    attrs = [bytes.fromhex(row) for row in screen["attrs"]]
    grid_rows = [r for r in range(25) if rows == 25 or r != LEFT_OUT - 1]
    cursor_row, cursor_column = screen["cursor"]
    ended = screen["event"] == "exit"
    # Every cell is painted: no erase, which some terminals keep in their scrollback.
    out = ["\x1b[?25l"]
    for at, r in enumerate(grid_rows):
        out.append("\x1b[%d;1H" % (at + 1))
        for c in range(80):
            code, attribute = chars[r][c], attrs[r][c]
            # The last screen leaves blanks on black in the terminal's own colours from the
            # cursor's row down, as the reader does when it gives the terminal back.
            if ended and r + 1 >= cursor_row and glyph(code) == " " and attribute & 0x70 == 0:
                out.append("\x1b[0m ")
            else:
                out.append(rendition(attribute, mode) + glyph(code))
    out.append("\x1b[0m")
    if ended:
        shown_row = grid_rows.index(cursor_row - 1) + 1
        out.append("\x1b[%d;%dH\x1b[?25h" % (shown_row, cursor_column))
    os.write(1, "".join(out).encode("utf-8"))


def main():
    path, mode, rows, control, done = sys.argv[1:6]
    screens = [json.loads(line) for line in open(path) if '"chars"' in line]
    if sys.stdin.isatty():
        tty.setraw(sys.stdin.fileno(), termios.TCSANOW)
    shown = []
    # A terminal that settles its size after the command has started (foot) is painted
    # again, as the reader repaints.
    signal.signal(signal.SIGWINCH,
                  lambda *_: paint(screens[shown[-1]], mode, int(rows)) if shown else None)
    with open(control) as commands:
        for line in commands:
            shown.append(int(line))
            paint(screens[int(line)], mode, int(rows))
            size = os.get_terminal_size(1)
            with open(done, "a") as note:
                note.write("%d %d %d\n" % (int(line), size.lines, size.columns))


if __name__ == "__main__":
    main()
