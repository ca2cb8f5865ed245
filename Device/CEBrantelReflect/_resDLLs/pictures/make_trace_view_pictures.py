#!/usr/bin/env python3
"""Draws the pictures of the reflectometer screens and trace view panels:
main-menu key texts, the return and VFL buttons, the panel separator, the
event icons (two colour sets), the preview's corner icon and the stylus
menu's four buttons.

Icons are 32 x 32 with 32-bit colour and an AND mask; the event icons draw
in their top-left 16 x 16 pixels, the size the plot's strip gives them.
Run it again after changing a picture; the files stay in the tree.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_pictures import MAGENTA, canvas, caption_picture, text, text_picture, text_width, write_bmp  # noqa: E402

CLEAR = (0, 0, 0, 0)


def write_ico(path, size, pixels):
    """pixels[y][x] = (r, g, b, a), rows top first; one 32-bit image."""
    rows = bytearray()
    for y in range(size - 1, -1, -1):
        for x in range(size):
            r, g, b, a = pixels[y][x]
            rows += bytes((b, g, r, a))
    mask_row = ((size + 31) // 32) * 4
    mask = bytearray()
    for y in range(size - 1, -1, -1):
        bits = bytearray(mask_row)
        for x in range(size):
            if pixels[y][x][3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(rows) + len(mask), 0, 0, 0, 0)
    image = info + rows + mask
    header = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(image), 6 + 16)
    with open(path, 'wb') as f:
        f.write(header + entry + image)


def line(px, x0, y0, x1, y1, colour):
    steps = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(steps + 1):
        x = x0 + (x1 - x0) * i // steps
        y = y0 + (y1 - y0) * i // steps
        if 0 <= y < len(px) and 0 <= x < len(px[0]):
            px[y][x] = colour


def event_icon(kind, fg, bg):
    """The kind's symbol on a tile in the icon's top-left 16 x 16 pixels.

    The tile leaves free the pixels where the strip's XOR highlight frame
    lies (columns 1-3 and 16-18, rows 14-16), so that redrawing an icon
    never touches the frame and a second XOR removes it.
    """
    px = canvas(32, 32, CLEAR)
    for y in range(1, 14):
        for x in range(4, 16):
            px[y][x] = bg
    if kind in (0, 6):  # reflection: a spike
        line(px, 4, 11, 7, 11, fg)
        line(px, 7, 11, 8, 2, fg)
        line(px, 8, 2, 10, 12, fg)
        line(px, 10, 12, 13, 12, fg)
    if kind == 1:  # gain: an upward step
        line(px, 4, 10, 9, 10, fg)
        line(px, 9, 10, 9, 4, fg)
        line(px, 9, 4, 15, 4, fg)
        line(px, 12, 2, 12, 7, fg)
    if kind == 2:  # loss: a downward step
        line(px, 4, 4, 9, 4, fg)
        line(px, 9, 4, 9, 10, fg)
        line(px, 9, 10, 15, 10, fg)
    if kind in (3, 4):  # never produced: a plain mark
        line(px, 5, 7, 14, 7, fg)
    if kind in (5, 6, 7):  # fibre end: a bar at the right
        for y in range(2, 13):
            px[y][14] = px[y][15] = fg
    if kind == 5:
        line(px, 4, 5, 13, 9, fg)
    if kind == 7:  # open end: a ring
        for x, y in ((6, 4), (7, 3), (8, 3), (9, 4), (10, 5), (10, 6), (10, 7), (9, 8), (8, 9),
                     (7, 9), (6, 8), (5, 7), (5, 6), (5, 5)):
            px[y + 1][x] = fg
    return px


def corner_icon():
    """Three short bars, red above green above blue, in the top-right quarter."""
    px = canvas(32, 32, CLEAR)
    for i, colour in enumerate(((220, 0, 0, 255), (0, 170, 0, 255), (0, 0, 220, 255))):
        for y in range(3 + 4 * i, 6 + 4 * i):
            for x in range(18, 30):
                px[y][x] = colour
    return px


def separator():
    px = canvas(2, 26, (128, 128, 128))
    for y in range(26):
        px[y][1] = (255, 255, 255)
    return px


def return_arrow():
    px = canvas(20, 14, MAGENTA)
    dark = (20, 60, 140)
    line(px, 3, 7, 8, 2, dark)
    line(px, 3, 7, 8, 12, dark)
    for y in (6, 7, 8):
        line(px, 4, y, 16, y, dark)
    line(px, 16, 3, 16, 8, dark)
    line(px, 17, 3, 17, 8, dark)
    return px


def vfl_sign():
    px = canvas(30, 14, MAGENTA)
    for y in range(14):
        for x in range(30):
            if (x - 15) ** 2 / 15.0 ** 2 + (y - 7) ** 2 / 7.0 ** 2 <= 1.0:
                px[y][x] = (200, 20, 20)
    text(px, 'VFL', 15 - text_width('VFL') // 2, 4, (255, 255, 255))
    return px


FACE = (192, 192, 192)  # the button face the pictures sit on
INK = (20, 40, 110)


def stylus_no_zoom():
    """Fit-to-window: four arrows pointing out to the corners of a frame."""
    px = canvas(24, 24, FACE)
    for x in range(5, 19):
        px[5][x] = px[18][x] = INK
    for y in range(5, 19):
        px[y][5] = px[y][18] = INK
    for (x0, y0, dx, dy) in ((9, 9, -1, -1), (14, 9, 1, -1), (9, 14, -1, 1), (14, 14, 1, 1)):
        line(px, x0, y0, x0 + 7 * dx, y0 + 7 * dy, INK)
        line(px, x0 + 7 * dx, y0 + 7 * dy, x0 + 4 * dx, y0 + 7 * dy, INK)
        line(px, x0 + 7 * dx, y0 + 7 * dy, x0 + 7 * dx, y0 + 4 * dy, INK)
    return px


def stylus_menu():
    """Menu lines: three thick bars."""
    px = canvas(24, 24, FACE)
    for top in (5, 11, 17):
        for y in range(top, top + 3):
            for x in range(4, 20):
                px[y][x] = INK
    return px


def stylus_change_marker():
    """Circular arrows: a ring broken at two places, each end with a head."""
    px = canvas(24, 24, FACE)
    for y in range(24):
        for x in range(24):
            d = (x - 11.5) ** 2 + (y - 11.5) ** 2
            gap = (abs(x - 11.5) < 3 and y < 8) or (abs(x - 11.5) < 3 and y > 15)
            if 42 <= d <= 72 and not gap:
                px[y][x] = INK
    line(px, 14, 2, 17, 5, INK)
    line(px, 14, 8, 17, 5, INK)
    line(px, 9, 15, 6, 18, INK)
    line(px, 9, 21, 6, 18, INK)
    return px


def stylus_save():
    """A floppy disc: the body, its shutter and its label."""
    px = canvas(24, 24, FACE)
    for y in range(3, 21):
        for x in range(3, 21):
            px[y][x] = INK
    for y in range(3, 9):
        for x in range(7, 16):
            px[y][x] = (200, 200, 210)
    for y in range(4, 8):
        px[y][13] = px[y][14] = INK
    for y in range(12, 20):
        for x in range(6, 18):
            px[y][x] = (255, 255, 255)
    px[3][20] = px[4][20] = px[3][19] = FACE
    return px


def main(folder):
    os.makedirs(folder, exist_ok=True)
    out = lambda name: os.path.join(folder, name)
    os.makedirs(out('ru'), exist_ok=True)
    for command, label, russian in ((532, 'START', 'СТАРТ'), (539, 'STOP', 'СТОП'), (538, 'PARAMS', 'ПАРАМ.'),
                                    (502, 'FILE', 'ФАЙЛ'), (497, 'DEVICE', 'ПРИБОР')):
        write_bmp(out('key_%d.bmp' % command), 78, 25, text_picture(label), 32)
        write_bmp(out(os.path.join('ru', 'key_%d.bmp' % command)), 78, 25, caption_picture([russian]), 32)
    write_bmp(out('separator.bmp'), 2, 26, separator(), 24)
    write_bmp(out('return_arrow.bmp'), 20, 14, return_arrow(), 24)
    write_bmp(out('vfl_sign.bmp'), 30, 14, vfl_sign(), 24)
    light = ((0, 0, 0, 255), (255, 255, 255, 255))
    dark = ((255, 255, 0, 255), (0, 0, 0, 255))
    for kind in range(8):
        write_ico(out('event_%d.ico' % kind), 32, event_icon(kind, *light))
        write_ico(out('event_%d_dark.ico' % kind), 32, event_icon(kind, *dark))
    write_ico(out('preview_corner.ico'), 32, corner_icon())
    write_bmp(out('stylus_no_zoom.bmp'), 24, 24, stylus_no_zoom(), 24)
    write_bmp(out('stylus_menu.bmp'), 24, 24, stylus_menu(), 24)
    write_bmp(out('stylus_change_marker.bmp'), 24, 24, stylus_change_marker(), 24)
    write_bmp(out('stylus_save.bmp'), 24, 24, stylus_save(), 24)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), 'trace_view'))
