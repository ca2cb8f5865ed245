#!/usr/bin/env python3
"""Draws the upload screen's pictures: the banner down its left edge
(upload_banner.png, 185 x 355: a blue gradient, a cloud with an arrow into
it and a trace below) and the progress animation (upload_progress.gif, 29 x 29,
twelve frames of a turning ring of dots, looping for ever). Run it again
after changing the drawing; the pictures are kept."""
import math
import struct
import zlib


def blend(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def png_bytes(px):
    h, w = len(px), len(px[0])
    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in px)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def banner():
    w, h = 185, 355
    top, bottom = (34, 96, 168), (12, 40, 84)
    px = [[blend(top, bottom, y / (h - 1)) for _ in range(w)] for y in range(h)]
    # The cloud: four circles on a flat base, soft at the rim.
    circles = [(58, 118, 22), (88, 100, 30), (122, 114, 22), (104, 122, 18)]
    for y in range(60, 160):
        for x in range(w):
            d = min(math.hypot(x - cx, y - cy) - r for cx, cy, r in circles)
            if 36 <= x <= 142 and 112 <= y <= 140:
                d = min(d, max(112 - y, y - 140, 36 - x, x - 142))
            if d < 1:
                px[y][x] = blend(px[y][x], (246, 250, 255), min(1.0, 1 - d))
    # The arrow inside it, pointing up.
    arrow = (34, 96, 168)
    for y in range(92, 134):
        for x in range(74, 104):
            head = y < 108 and abs(x - 89) <= (y - 92)
            shaft = y >= 108 and abs(x - 89) <= 5
            if head or shaft:
                px[y][x] = arrow
    # A trace below it: falling backscatter with two reflections and the
    # noise after the fibre end, as the instrument draws it.
    line = (150, 220, 120)
    last = None
    for x in range(18, 168):
        y = 200 + (x - 18) * 90 // 130 if x < 148 else 300 + (7 * x * x) % 9
        top = y - 16 if x in (70, 128) else y
        lo, hi = min(top, last if last is not None else top), max(y, last if last is not None else y)
        for yy in range(lo, hi + 2):
            px[yy][x] = line
        last = y
    return png_bytes(px)


def lzw(indices, min_size):
    """GIF LZW, variable code size, a clear code whenever the table fills."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    out, acc, nbits = bytearray(), 0, 0
    size = min_size + 1

    def emit(code):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    table = {(i,): i for i in range(clear)}
    nxt = end + 1
    emit(clear)
    cur = ()
    for v in indices:
        cand = cur + (v,)
        if cand in table:
            cur = cand
            continue
        emit(table[cur])
        if nxt < 4096:
            table[cand] = nxt
            nxt += 1
            if nxt > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear)
            table = {(i,): i for i in range(clear)}
            nxt = end + 1
            size = min_size + 1
        cur = (v,)
    if cur:
        emit(table[cur])
    emit(end)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def progress():
    n, frames, delay = 29, 12, 8  # delay in hundredths
    # Palette: 0 transparent, 1..8 shades from pale to the strong blue.
    shades = [blend((214, 228, 244), (34, 96, 168), i / 7) for i in range(8)]
    palette = [(255, 255, 255)] + shades + [(0, 0, 0)] * 7
    gif = bytearray(b"GIF89a" + struct.pack("<HHBBB", n, n, 0xF3, 0, 0))
    for c in palette:
        gif += bytes(c)
    gif += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    cx = cy = (n - 1) / 2
    for f in range(frames):
        idx = [0] * (n * n)
        for d in range(frames):
            ang = 2 * math.pi * d / frames
            dx, dy = cx + 10.5 * math.sin(ang), cy - 10.5 * math.cos(ang)
            age = (f - d) % frames  # 0: the head of the ring
            shade = max(1, 8 - age)
            r = 2.6 if age == 0 else 2.2
            for y in range(n):
                for x in range(n):
                    if (x - dx) ** 2 + (y - dy) ** 2 <= r * r:
                        idx[y * n + x] = shade
        gif += b"\x21\xF9\x04" + struct.pack("<BHBB", 0x09, delay, 0, 0)  # restore to background, index 0 clear
        gif += b"\x2C" + struct.pack("<HHHHB", 0, 0, n, n, 0)
        data = lzw(idx, 4)
        gif += b"\x04"
        for i in range(0, len(data), 255):
            part = data[i:i + 255]
            gif += bytes([len(part)]) + part
        gif += b"\x00"
    gif += b"\x3B"
    return bytes(gif)


def main():
    with open("upload_banner.png", "wb") as f:
        f.write(banner())
    with open("upload_progress.gif", "wb") as f:
        f.write(progress())


if __name__ == "__main__":
    main()
