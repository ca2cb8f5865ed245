#!/usr/bin/env python3
"""Draws the pictures of the control-panel programs: the four double-tap
pictures (BMP) and the five program icons (ICO). Run again after a change."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def bmp(path, pixels, w, h):
    row = (w * 3 + 3) & ~3
    data = bytearray()
    for y in range(h - 1, -1, -1):
        line = bytearray()
        for x in range(w):
            r, g, b = pixels[y][x]
            line += bytes((b, g, r))
        line += b"\0" * (row - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def ico(path, pixels, size):
    xor = bytearray()
    for y in range(size - 1, -1, -1):
        for x in range(size):
            r, g, b, a = pixels[y][x]
            xor += bytes((b, g, r, a))
    mask_row = ((size + 31) // 32) * 4
    mask = b"\0" * (mask_row * size)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = info + xor + mask
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(header + entry + image)


def canvas(w, h, colour):
    return [[colour for _ in range(w)] for _ in range(h)]


def disc(p, cx, cy, r, colour):
    for y in range(len(p)):
        for x in range(len(p[0])):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                p[y][x] = colour


def box(p, x0, y0, x1, y1, colour):
    for y in range(max(0, y0), min(len(p), y1)):
        for x in range(max(0, x0), min(len(p[0]), x1)):
            p[y][x] = colour


def tap_pictures():
    # A closed and an open padlock-like target: the pictures swap on a
    # recognised double tap.
    for name, fill, ring in (("teach_a", (30, 110, 200), (255, 255, 255)),
                             ("teach_b", (240, 170, 20), (40, 40, 40)),
                             ("test_a", (40, 160, 70), (255, 255, 255)),
                             ("test_b", (200, 50, 50), (255, 255, 255))):
        p = canvas(48, 48, (236, 233, 216))
        disc(p, 23.5, 23.5, 22, fill)
        disc(p, 23.5, 23.5, 14, ring)
        disc(p, 23.5, 23.5, 8, fill)
        if name.endswith("_b"):
            box(p, 6, 22, 42, 26, ring)
        bmp(os.path.join(HERE, name + ".bmp"), p, 48, 48)


def icons():
    clear = (0, 0, 0, 0)
    def base(colour):
        p = canvas(32, 32, clear)
        for y in range(2, 30):
            for x in range(2, 30):
                p[y][x] = colour + (255,)
        return p
    # Bluetooth: a white rune on blue.
    p = base((20, 90, 200))
    for t in range(40):
        y = 6 + t * 20 // 40
        p[y][16] = p[y + 1][16] = (255, 255, 255, 255)
    for t in range(8):
        for (x, y) in ((16 + t, 6 + t), (16 + t, 18 - t), (16 + t, 14 + t), (16 + t, 26 - t)):
            if 0 <= y < 32:
                p[y][x] = (255, 255, 255, 255)
    ico(os.path.join(HERE, "btpairing.ico"), p, 32)
    # Display: a screen with a sun.
    p = base((60, 60, 70))
    box(p, 5, 6, 27, 22, (250, 230, 120, 255))
    box(p, 13, 23, 19, 26, (200, 200, 200, 255))
    ico(os.path.join(HERE, "panel_display.ico"), p, 32)
    # Keyboard: keys in rows.
    p = base((90, 90, 90))
    for row in range(3):
        for col in range(5):
            box(p, 5 + col * 5, 8 + row * 6, 9 + col * 5, 12 + row * 6, (235, 235, 235, 255))
    ico(os.path.join(HERE, "panel_keys.ico"), p, 32)
    # Clock: a face with two hands.
    p = base((236, 233, 216))
    for y in range(32):
        for x in range(32):
            d = math.hypot(x - 15.5, y - 15.5)
            if d <= 13:
                p[y][x] = (255, 255, 255, 255) if d < 11.5 else (30, 30, 120, 255)
    box(p, 15, 7, 17, 17, (0, 0, 0, 255))
    box(p, 15, 15, 23, 17, (0, 0, 0, 255))
    ico(os.path.join(HERE, "panel_clock.ico"), p, 32)
    # Stylus: a diagonal pen.
    p = base((236, 233, 216))
    for t in range(22):
        for w in range(3):
            p[27 - t][4 + t + w] = (40, 40, 40, 255)
    ico(os.path.join(HERE, "panel_pen.ico"), p, 32)


tap_pictures()
icons()
