#!/usr/bin/env python3
"""Draws the inspection program's soft-key pictures (the toolkit's key text
style) and its icon. Run again after a change; the files stay in the tree."""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', '..', 'CEBrantelReflect', '_resDLLs', 'pictures'))
import cyrillic_glyphs  # noqa: E402
import make_pictures as toolkit  # noqa: E402

toolkit.GLYPHS.update({
    'W': ["10001", "10001", "10001", "10101", "10101", "11011", "10001"],
    'H': ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    'Z': ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    '0': ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    '.': ["00000", "00000", "00000", "00000", "00000", "01100", "01100"],
})

cyrillic_glyphs.add_to(toolkit.GLYPHS)

# The captions are in the library's language.
KEYS = {
    'start': 'ПУСК', 'stop': 'СТОП', 'view': 'ВИД', 'setup': 'НАСТР.',
    'mm': 'ММ', 'sm': 'ОМ', 'hide': 'СКРЫТЬ', 'show': 'ПОКАЗ', 'frz0': 'ФИКС 0', 'frz2': 'ФИКС 2',
    'dots': 'ТОЧКИ', 'rect': 'РАМКИ',
}


def ico(path, size):
    """A lens over a fibre end: a grey disc with a bright core."""
    xor = bytearray()
    c = (size - 1) / 2
    for y in range(size - 1, -1, -1):
        for x in range(size):
            d2 = (x - c) ** 2 + (y - c) ** 2
            if d2 <= 4:
                px = (255, 255, 200, 255)
            elif d2 <= 64:
                px = (120, 120, 140, 255)
            elif d2 <= 196:
                px = (40, 40, 70, 255)
            else:
                px = (0, 0, 0, 0)
            r, g, b, a = px
            xor += bytes((b, g, r, a))
    mask = b"\0" * (((size + 31) // 32) * 4 * size)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = info + xor + mask
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(header + entry + image)


def main():
    for name, label in KEYS.items():
        toolkit.write_bmp(os.path.join(HERE, 'key_%s.bmp' % name), 78, 25, toolkit.text_picture(label), 32)
    ico(os.path.join(HERE, 'scopeview.ico'), 32)


main()
