#!/usr/bin/env python3
"""Draws opticmeter's pictures of the language library as BMP files, with the
toolkit's drawing helpers (../../../CEBrantelReflect/_resDLLs/pictures).
Run it again after changing a picture; the BMPs are kept in the tree."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', '..', 'CEBrantelReflect', '_resDLLs', 'pictures'))
import cyrillic_glyphs  # noqa: E402
import make_pictures as toolkit  # noqa: E402

toolkit.GLYPHS.update({
    'B': ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    'G': ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    'H': ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    'W': ["10001", "10001", "10001", "10101", "10101", "11011", "10001"],
    'Z': ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    '.': ["00000", "00000", "00000", "00000", "00000", "01100", "01100"],
})

# The captions are in the library's language.
cyrillic_glyphs.add_to(toolkit.GLYPHS)


def laser_sign():
    """A yellow warning triangle with a black rim and a laser burst."""
    px = toolkit.canvas(16, 16, (212, 208, 200))
    for y in range(1, 15):
        half = (y - 1) * 7 // 13
        for x in range(7 - half, 9 + half):
            rim = y == 14 or x in (7 - half, 8 + half)
            px[y][x] = (0, 0, 0) if rim else (250, 210, 0)
    for y in range(6, 12):
        px[y][7] = px[y][8] = (0, 0, 0)
    px[12][7] = px[12][8] = (0, 0, 0)
    return px


def small_button(colour):
    px = toolkit.canvas(16, 16, toolkit.MAGENTA)
    for y in range(2, 14):
        for x in range(2, 14):
            px[y][x] = colour
    return px


def main():
    out = lambda name: os.path.join(HERE, name)
    keys = {
        'key_light_source.bmp': ['ИСТОЧНИК', 'СВЕТА'],
        'key_reference.bmp': ['ОПОРНЫЙ', 'УРОВЕНЬ'],
        'key_wavelength.bmp': ['ДЛИНА', 'ВОЛНЫ'],
        'key_calibration.bmp': ['КАЛИБР.', 'НУЛЯ'],
        'key_table.bmp': ['ТАБЛИЦА'],
        'key_start_autosave.bmp': ['СТАРТ', 'АВТОСОХРАН.'],
        'key_stop_autosave.bmp': ['СТОП', 'АВТОСОХРАН.'],
        'key_save_value.bmp': ['СОХРАНИТЬ', 'ЗНАЧЕНИЕ'],
    }
    for name, lines in keys.items():
        toolkit.write_bmp(out(name), 78, 25, toolkit.caption_picture(lines), 32)
    toolkit.write_bmp(out('laser_sign.bmp'), 16, 16, laser_sign(), 24)
    toolkit.write_bmp(out('button_autotest.bmp'), 16, 16, small_button((0, 160, 0)), 24)
    toolkit.write_bmp(out('button_autotest_off.bmp'), 16, 16, small_button((160, 160, 160)), 24)


if __name__ == '__main__':
    main()
