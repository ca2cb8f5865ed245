#!/usr/bin/env python3
"""Draws the pictures of the device screens: the options screen's soft-key
texts and its small logo, and the 32 x 32 icons of the device settings list
(keyboard, screen, clock, language, units, trace display, Bluetooth,
stylus).

Run it again after changing a picture; the files stay in the tree.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_app_pictures  # noqa: E402  (its letters join the font)
from make_app_pictures import key_text  # noqa: E402
from make_pictures import canvas, text, text_width, write_bmp  # noqa: E402
from make_trace_view_pictures import line, write_ico  # noqa: E402

CLEAR = (0, 0, 0, 0)
INK = (20, 60, 140, 255)
ORANGE = (246, 143, 41, 255)
GREY = (200, 200, 205, 255)
WHITE = (255, 255, 255, 255)


def box(px, x0, y0, x1, y1, colour, fill=None):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            if edge:
                px[y][x] = colour
            elif fill is not None:
                px[y][x] = fill


def keyboard_icon():
    px = canvas(32, 32, CLEAR)
    box(px, 1, 8, 30, 24, INK, GREY)
    for row, y in enumerate((11, 15, 19)):
        for x in range(4 + row, 27, 4):
            box(px, x, y, x + 2, y + 2, INK, WHITE)
    box(px, 9, 21, 22, 22, INK, WHITE)
    return px


def display_icon():
    px = canvas(32, 32, CLEAR)
    box(px, 2, 3, 29, 22, INK, WHITE)
    box(px, 4, 5, 27, 20, INK, (120, 180, 230, 255))
    line(px, 6, 17, 12, 10, ORANGE)
    line(px, 12, 10, 18, 15, ORANGE)
    line(px, 18, 15, 25, 8, ORANGE)
    box(px, 13, 23, 18, 26, INK, GREY)
    box(px, 8, 27, 23, 28, INK, GREY)
    return px


def clock_icon():
    px = canvas(32, 32, CLEAR)
    for a in range(0, 360, 2):
        for r in (12, 13):
            x = int(round(16 + r * math.cos(math.radians(a))))
            y = int(round(16 + r * math.sin(math.radians(a))))
            px[y][x] = INK
    for r in range(0, 12):
        for a in range(0, 360, 3):
            x = int(round(16 + r * math.cos(math.radians(a))))
            y = int(round(16 + r * math.sin(math.radians(a))))
            px[y][x] = WHITE
    for h in range(12):
        a = math.radians(h * 30)
        px[int(round(16 + 10 * math.sin(a)))][int(round(16 + 10 * math.cos(a)))] = INK
    line(px, 16, 16, 16, 7, INK)
    line(px, 16, 16, 22, 19, ORANGE)
    return px


def language_icon():
    px = canvas(32, 32, CLEAR)
    box(px, 1, 4, 19, 20, INK, WHITE)
    text(px, 'A', 6, 9, INK, 1)
    text(px, 'B', 11, 9, INK, 1)
    box(px, 12, 12, 30, 28, INK, (250, 220, 180, 255))
    text(px, 'R', 16, 17, INK, 1)
    text(px, 'U', 22, 17, INK, 1)
    return px


def units_icon():
    px = canvas(32, 32, CLEAR)
    box(px, 1, 12, 30, 20, INK, (250, 230, 120, 255))
    for i, x in enumerate(range(3, 30, 3)):
        line(px, x, 13, x, 15 if i % 2 else 17, INK)
    text(px, 'M', 2, 2, INK, 1)
    text(px, 'F', 20, 23, INK, 1)
    text(px, 'T', 26, 23, INK, 1)
    return px


def trace_view_icon():
    px = canvas(32, 32, CLEAR)
    box(px, 1, 2, 30, 29, INK, WHITE)
    for x in range(4, 28, 6):
        for y in range(4, 28, 2):
            px[y][x] = GREY
    y = 6.0
    prev = None
    for x in range(3, 29):
        if x == 15:
            y += 5
        elif x in (22, 23):
            y -= 6 if x == 22 else -6
        else:
            y += 0.45
        level = int(y)
        if prev is not None:
            line(px, x - 1, prev, x, level, ORANGE)
        prev = level
    return px


def bluetooth_icon():
    px = canvas(32, 32, CLEAR)
    for y in range(2, 30):
        half = int(7 * math.sqrt(max(0.0, 1 - ((y - 16) / 14.0) ** 2)))
        for x in range(16 - half - 3, 16 + half + 4):
            if 0 <= x < 32:
                px[y][x] = (30, 90, 200, 255)
    line(px, 15, 5, 15, 27, WHITE)
    line(px, 15, 5, 21, 11, WHITE)
    line(px, 21, 11, 10, 21, WHITE)
    line(px, 15, 27, 21, 21, WHITE)
    line(px, 21, 21, 10, 11, WHITE)
    return px


def stylus_icon():
    px = canvas(32, 32, CLEAR)
    for k in range(-2, 3):
        line(px, 6 + k, 22 - k, 24 + k, 4 - k, INK)
    line(px, 4, 27, 6, 22, INK)
    line(px, 4, 27, 9, 25, INK)
    box(px, 12, 26, 29, 29, INK, GREY)
    return px


def small_logo():
    """The program's mark for the options screen's corner: its initials
    over a short trace with a reflection, on the white of the picture area
    and without a frame, so it reads as a mark and not as a small copy of
    the picture beside it."""
    w, h = 40, 24
    px = canvas(w, h, (255, 255, 255))
    orange = (246, 143, 41)
    blue = (20, 60, 140)
    text(px, 'BR', (w - text_width('BR', 2)) // 2, 1, blue, 2)
    for x in range(4, 36):
        level = 19 + (x - 4) // 12
        if 26 <= x < 28:
            level -= 4
        px[level][x] = orange
        px[level + 1][x] = orange
    return px


def main(folder):
    os.makedirs(folder, exist_ok=True)
    out = lambda name: os.path.join(folder, name)
    keys = {
        498: 'DEVICE\nSETTINGS', 520: 'OTDR\nSETTINGS', 465: 'ABOUT', 571: 'TOOLS',
        570: 'SCOPE', 600: 'EXTERNAL\nCONTROL', 519: 'OPTICAL\nTESTER',
    }
    for command, label in keys.items():
        write_bmp(out('key_%d.bmp' % command), 78, 25, key_text(label), 32)
    write_bmp(out('logo_small.bmp'), 40, 24, small_logo(), 24)
    icons = {
        'keyboard': keyboard_icon, 'display': display_icon, 'clock': clock_icon,
        'language': language_icon, 'units': units_icon, 'trace_view': trace_view_icon,
        'bluetooth': bluetooth_icon, 'stylus': stylus_icon,
    }
    for name, draw in icons.items():
        write_ico(out('%s.ico' % name), 32, draw())


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), 'options'))
