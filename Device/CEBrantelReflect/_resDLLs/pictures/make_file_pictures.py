#!/usr/bin/env python3
"""Draws the pictures of opening and saving traces: the report logo printed in
every page header of a trace report (516 x 32) and the text of the save
sub-menu's brief-report key.

Run it again after changing a picture; the files stay in the tree.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_app_pictures  # noqa: E402,F401  (its extra letters)
from make_pictures import canvas, caption_picture, text, write_bmp  # noqa: E402


def report_logo():
    w, h = 516, 32
    px = canvas(w, h, (255, 255, 255))
    blue = (20, 60, 140)
    orange = (230, 120, 20)
    # A band under the name and a small trace: falling line, a step, the end peak.
    for x in range(w):
        px[h - 2][x] = blue
        px[h - 1][x] = blue
    level = 4
    for x in range(4, 90):
        if x == 40:
            level += 5
        y = level + (x - 4) // 6
        px[min(h - 4, y)][x] = orange
        px[min(h - 4, y + 1)][x] = orange
    for y in range(2, 22):
        px[y][92] = orange
    name = 'BRANTEL REFLECT'
    text(px, name, 110, 8, blue, 2)
    return px


def main(folder):
    os.makedirs(folder, exist_ok=True)
    out = lambda name: os.path.join(folder, name)
    write_bmp(out('report_logo.bmp'), 516, 32, report_logo(), 24)
    write_bmp(out('text_asbrief.bmp'), 78, 25, caption_picture(['BRIEF PDF']), 32)
    os.makedirs(out('ru'), exist_ok=True)
    write_bmp(out(os.path.join('ru', 'text_asbrief.bmp')), 78, 25, caption_picture(['КРАТКИЙ', 'PDF']), 32)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), 'files'))
