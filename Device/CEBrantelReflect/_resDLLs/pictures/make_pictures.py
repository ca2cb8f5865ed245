#!/usr/bin/env python3
"""Draws the toolkit's pictures of the language libraries as BMP files.

Key backgrounds are 24-bit with magenta (255, 0, 255) as the transparent
colour; overlays and text pictures are 32-bit with premultiplied alpha, as
AlphaBlend takes them. Run it again after changing a picture; the BMPs are
kept in the tree so the build needs no drawing step.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cyrillic_glyphs  # noqa: E402

MAGENTA = (255, 0, 255)

# A 5 x 7 pixel font for the few labels the pictures carry.
GLYPHS = {
    'F': ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    '1': ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    '2': ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    '3': ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    '4': ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    'O': ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    'K': ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    'E': ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    'S': ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    'C': ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    'A': ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    'N': ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    'T': ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    'R': ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    'D': ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    'L': ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    'M': ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    'U': ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    'V': ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    'P': ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    'Y': ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    'I': ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    ' ': ["00000"] * 7,
    '.': ["00000", "00000", "00000", "00000", "00000", "01100", "01100"],
}
cyrillic_glyphs.add_to(GLYPHS)

# The text keys' captions in the Russian library (pictures/ru/), by the
# English label; OK and ESC read alike in both and have no twin.
RUSSIAN_TEXT = {
    'DELETE': ['УДАЛИТЬ'],
    'NORMAL': ['ОБЫЧНЫЙ'],
    'AUTO': ['АВТО'],
    'CANCEL': ['ОТМЕНА'],
    'SAVE': ['СОХРАНИТЬ'],
    'APPLY': ['ПРИМЕНИТЬ'],
    'RESET': ['СБРОС'],
    'NAME': ['ИМЯ'],
    'TPL 1': ['ШАБЛОН 1'],
    'TPL 2': ['ШАБЛОН 2'],
    'TPL 3': ['ШАБЛОН 3'],
    'SAVEAS': ['СОХРАНИТЬ', 'КАК'],
    'OPEN': ['ОТКРЫТЬ'],
    'INFO': ['ИНФО'],
    'MORE': ['ДЕЙСТВИЯ'],
    'SEND': ['ОТПРАВИТЬ'],
    'FOLDER': ['НОВАЯ', 'ПАПКА'],
    'COPY': ['КОПИРОВАТЬ'],
    'PASTE': ['ВСТАВИТЬ'],
    'AS PDF': ['КАК PDF'],
    'AS SOR': ['КАК SOR'],
}


def write_bmp(path, width, height, pixels, bits):
    """pixels[y][x] = (r, g, b) or (r, g, b, a); rows top first."""
    row_bytes = ((width * bits // 8) + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):  # bottom-up file rows
        row = bytearray()
        for x in range(width):
            p = pixels[y][x]
            if bits == 24:
                row += bytes((p[2], p[1], p[0]))
            else:
                a = p[3]
                row += bytes((p[2] * a // 255, p[1] * a // 255, p[0] * a // 255, a))
        row += b'\0' * (row_bytes - len(row))
        data += row
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, 0, len(data), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + data)


def canvas(w, h, fill):
    return [[fill for _ in range(w)] for _ in range(h)]


def rounded_key(w, h, top, bottom, border):
    """A key face with rounded corners, a vertical gradient and a border."""
    px = canvas(w, h, MAGENTA)
    r = 4
    for y in range(h):
        t = y / (h - 1)
        fill = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
        for x in range(w):
            dx = max(r - x, x - (w - 1 - r), 0)
            dy = max(r - y, y - (h - 1 - r), 0)
            d2 = dx * dx + dy * dy
            if d2 > r * r:
                continue
            edge = x in (0, w - 1) or y in (0, h - 1) or d2 > (r - 1) * (r - 1)
            px[y][x] = border if edge else fill
    return px


def text(px, label, x0, y0, colour, scale=1):
    x = x0
    for ch in label:
        glyph = GLYPHS[ch]
        for gy, line in enumerate(glyph):
            for gx, bit in enumerate(line):
                if bit == '1':
                    for sy in range(scale):
                        for sx in range(scale):
                            yy, xx = y0 + gy * scale + sy, x + gx * scale + sx
                            if 0 <= yy < len(px) and 0 <= xx < len(px[0]):
                                px[yy][xx] = colour
        x += 6 * scale


def text_width(label, scale=1):
    return len(label) * 6 * scale - scale


# The slot's F label lies in the picture's top-left corner (drawn at 3, 2,
# 11 x 7 pixels); a caption keeps this corner, with a margin, free.
LABEL_CORNER = (16, 10)  # first free column, first free row
PICTURE = (78, 25)


def overlay(slot):
    """The slot's F-key label in the key's top-left corner, over nothing."""
    px = canvas(PICTURE[0], PICTURE[1], (0, 0, 0, 0))
    text(px, 'F%d' % (slot + 1), 3, 2, (40, 40, 120, 200))
    return px


def caption_lines(lines, scale, top, step):
    """The left column of each line, centred but clear of the F label's
    corner, or None when a line fits neither beside nor below it."""
    columns = []
    for i, line in enumerate(lines):
        width = text_width(line, scale)
        x0 = (PICTURE[0] - width) // 2
        if top + step * i < LABEL_CORNER[1]:
            x0 = max(x0, LABEL_CORNER[0] + 1)
        if x0 < 0 or x0 + width > PICTURE[0] - 2 or top + step * i + 7 * scale > PICTURE[1]:
            return None
        columns.append(x0)
    return columns


def key_caption(lines, top, scale=1):
    """Lines centred on a transparent key picture from row top, moved right
    of the F label where they are beside it, or else all below it, a pixel
    closer together."""
    px = canvas(PICTURE[0], PICTURE[1], (0, 0, 0, 0))
    step = 9 * scale
    columns = caption_lines(lines, scale, top, step)
    if columns is None:
        top, step = max(top, LABEL_CORNER[1]), 8 * scale
        columns = caption_lines(lines, scale, top, step)
    if columns is None:
        raise ValueError('caption %r does not fit beside the F label' % (lines,))
    for i, line in enumerate(lines):
        text(px, line, columns[i], top + step * i, (0, 0, 0, 255), scale)
    return px


def text_picture(label):
    return key_caption([label], (25 - 14) // 2 + 1, 2)


def caption_picture(lines):
    """One short line large, or up to two lines small, centred."""
    if len(lines) == 1 and len(lines[0]) <= 6:
        return key_caption(lines, 6, 2)
    return key_caption(lines, (25 - (len(lines) * 9 - 2)) // 2)


def c_key():
    """The hardware C key of the hint lines: a small key face with a C."""
    px = rounded_key(14, 11, (250, 250, 250), (200, 200, 200), (90, 90, 90))
    text(px, 'C', 5, 2, (0, 0, 0))
    return px


def folder_icon():
    px = canvas(16, 16, (0, 0, 0))
    for y in range(4, 14):
        for x in range(1, 15):
            edge = y in (4, 13) or x in (1, 14)
            px[y][x] = (120, 90, 20) if edge else (240, 200, 80)
    for x in range(1, 7):
        px[3][x] = (120, 90, 20)
    return px


def volume_icon(crossed):
    px = canvas(16, 16, (0, 0, 0))
    for y in range(5, 12):
        for x in range(1, 15):
            edge = y in (5, 11) or x in (1, 14)
            px[y][x] = (60, 60, 60) if edge else (180, 180, 190)
    px[9][12] = px[9][11] = (0, 200, 0)
    if crossed:
        for i in range(2, 14):
            px[i][i] = px[i][15 - i] = (220, 0, 0)
            px[i][i + 1 if i < 15 else i] = (220, 0, 0)
    return px


def trace_icon():
    px = canvas(16, 16, (0, 0, 0))
    for y in range(1, 15):
        for x in range(2, 14):
            edge = y in (1, 14) or x in (2, 13)
            px[y][x] = (80, 80, 80) if edge else (255, 255, 255)
    curve = [4, 5, 6, 7, 7, 8, 9, 6, 10, 11, 12]
    for i, y in enumerate(curve):
        px[y][3 + i] = (0, 0, 200)
    return px


def plug():
    px = canvas(6, 14, (212, 208, 200))
    for y in range(0, 4):
        px[y][1] = px[y][4] = (60, 60, 60)
    for y in range(4, 10):
        for x in range(0, 6):
            px[y][x] = (230, 160, 40) if 0 < x < 5 and 4 < y < 9 else (60, 60, 60)
    for y in range(10, 14):
        px[y][2] = px[y][3] = (60, 60, 60)
    return px


def empty_hint():
    return canvas(30, 14, MAGENTA)


def close_cross():
    px = canvas(10, 10, (212, 208, 200))
    for i in range(1, 9):
        for d in (0, 1):
            if i + d < 9:
                px[i][i + d] = (180, 0, 0)
                px[i][9 - i - d] = (180, 0, 0)
    return px


def main(folder):
    os.makedirs(folder, exist_ok=True)
    out = lambda name: os.path.join(folder, name)
    write_bmp(out('key_normal.bmp'), 78, 28,
              rounded_key(78, 28, (250, 250, 250), (200, 200, 200), (90, 90, 90)), 24)
    write_bmp(out('key_focused.bmp'), 78, 28,
              rounded_key(78, 28, (190, 215, 255), (120, 160, 240), (0, 0, 255)), 24)
    write_bmp(out('key_disabled.bmp'), 78, 28,
              rounded_key(78, 28, (176, 176, 176), (150, 150, 150), (120, 120, 120)), 24)
    write_bmp(out('key_mainmenu.bmp'), 78, 28,
              rounded_key(78, 28, (255, 240, 200), (230, 200, 140), (120, 90, 30)), 24)
    for slot in range(4):
        write_bmp(out('overlay_f%d.bmp' % (slot + 1)), 78, 25, overlay(slot), 32)
    write_bmp(out('plug.bmp'), 6, 14, plug(), 24)
    write_bmp(out('empty_hint.bmp'), 30, 14, empty_hint(), 24)
    write_bmp(out('close_cross.bmp'), 10, 10, close_cross(), 24)
    os.makedirs(out('ru'), exist_ok=True)
    for label in ('OK', 'ESC', 'DELETE', 'NORMAL', 'AUTO', 'CANCEL', 'SAVE', 'APPLY', 'RESET', 'NAME',
                  'TPL 1', 'TPL 2', 'TPL 3', 'SAVEAS', 'OPEN', 'INFO', 'MORE', 'SEND', 'FOLDER', 'COPY',
                  'PASTE', 'AS PDF', 'AS SOR'):
        name = 'text_%s.bmp' % label.lower().replace(' ', '')
        write_bmp(out(name), 78, 25, text_picture(label), 32)
        if label in RUSSIAN_TEXT:
            write_bmp(out(os.path.join('ru', name)), 78, 25, caption_picture(RUSSIAN_TEXT[label]), 32)
    write_bmp(out('c_key.bmp'), 14, 11, c_key(), 24)
    write_bmp(out('tree_folder.bmp'), 16, 16, folder_icon(), 24)
    write_bmp(out('tree_volume.bmp'), 16, 16, volume_icon(False), 24)
    write_bmp(out('tree_volume_off.bmp'), 16, 16, volume_icon(True), 24)
    write_bmp(out('tree_trace.bmp'), 16, 16, trace_icon(), 24)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
