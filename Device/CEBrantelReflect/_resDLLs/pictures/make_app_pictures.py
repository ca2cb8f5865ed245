#!/usr/bin/env python3
"""Draws the pictures of the application's own screens: the start screen's
picture, the main trace view's soft-key texts and the battery bar's hint
pictures (four arrows; plus/minus with up/down arrows).

Run it again after changing a picture; the files stay in the tree.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_pictures  # noqa: E402
from make_pictures import MAGENTA, canvas, text, text_width, write_bmp  # noqa: E402

# The letters the key texts need beyond the toolkit's.
make_pictures.GLYPHS.update({
    'B': ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    'G': ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    'H': ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    'W': ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    'X': ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    '+': ["00000", "00100", "00100", "11111", "00100", "00100", "00000"],
    '-': ["00000", "00000", "00000", "11111", "00000", "00000", "00000"],
    '.': ["00000", "00000", "00000", "00000", "00000", "01100", "01100"],
    ':': ["00000", "01100", "01100", "00000", "01100", "01100", "00000"],
})


def key_text(label):
    """One or two lines of text, centred, on a transparent 78 x 25 picture."""
    lines = label.split('\n')
    if len(lines) == 1 and text_width(label, 2) <= 74:
        return make_pictures.key_caption(lines, 6, 2)
    return make_pictures.key_caption(lines, (25 - (len(lines) * 9 - 2)) // 2)


def arrow(px, cx, cy, dx, dy, colour):
    for i in range(5):
        x, y = cx + dx * i, cy + dy * i
        px[y][x] = colour
    tx, ty = cx + dx * 4, cy + dy * 4
    for s in (-1, 1):
        for k in (1, 2):
            x = tx - dx * k + (s * k if dy else 0)
            y = ty - dy * k + (s * k if dx else 0)
            px[y][x] = colour


def hint_arrows():
    px = canvas(30, 14, MAGENTA)
    dark = (20, 60, 140)
    arrow(px, 15, 7, 1, 0, dark)
    arrow(px, 14, 7, -1, 0, dark)
    arrow(px, 15, 6, 0, -1, dark)
    arrow(px, 15, 8, 0, 1, dark)
    return px


def hint_zoom_keys():
    px = canvas(30, 14, MAGENTA)
    dark = (20, 60, 140)
    text(px, '+', 2, 0, dark)
    text(px, '-', 2, 7, dark)
    arrow(px, 16, 6, 0, -1, dark)
    arrow(px, 24, 8, 0, 1, dark)
    return px


def logo():
    """A white field with a sketched trace (slope, a splice step, a reflection)
    and the program's name under it."""
    w, h = 300, 150
    px = canvas(w, h, (255, 255, 255))
    orange = (246, 143, 41)
    blue = (20, 60, 140)
    y = 30.0
    prev = None
    for x in range(20, 280):
        if x < 26:
            y = 30 - (26 - x) * 3
        elif x == 140:
            y += 8
        else:
            y += 0.18
        level = int(y)
        if 200 <= x < 204:
            level -= (204 - x) * 6
        if x >= 262:
            level = 120
        for yy in range(min(level, prev if prev is not None else level), max(level, prev if prev is not None else level) + 1):
            px[max(0, min(h - 1, yy))][x] = orange
            px[max(0, min(h - 1, yy + 1))][x] = orange
        prev = level
    name = 'BRANTEL REFLECT'
    text(px, name, (w - text_width(name, 2)) // 2, 126, blue, 2)
    return px


def main(folder):
    os.makedirs(folder, exist_ok=True)
    out = lambda name: os.path.join(folder, name)
    keys = {
        526: '2 PT', 527: 'LSA', 528: 'ORL', 529: 'REFLECT', 530: 'SPLICE\nAGAIN: MARK',
        536: 'NEXT TRACE\nSCROLL', 500: 'TABLE\nOF MARKS', 541: 'TRACES',
        514: 'MARKER\nALONG TRACE', 513: 'MARKER\nALONG TABLE', 512: 'OTHER\nFUNCTIONS', 516: '',
        515: 'MOVE\nMARK', 493: 'DELETE\nMARK', 488: 'CREATE\nMARK', 568: 'SHOW\nALL',
        569: 'ONLY\nFAILED',
    }
    for command, label in keys.items():
        write_bmp(out('key_%d.bmp' % command), 78, 25, key_text(label), 32)
    write_bmp(out('hint_arrows.bmp'), 30, 14, hint_arrows(), 24)
    write_bmp(out('hint_zoom_keys.bmp'), 30, 14, hint_zoom_keys(), 24)
    write_bmp(out('logo.bmp'), 300, 150, logo(), 24)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), 'app'))
