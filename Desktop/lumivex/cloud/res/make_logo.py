#!/usr/bin/env python3
"""Draws the login dialog's logo band (cloud_logo.png, 325 x 61): a pale
gradient, a cloud with a fibre trace through it, and the words in a small
block font. Run it again after changing the drawing; the PNG is kept."""
import struct
import zlib

W, H = 325, 61

FONT = {  # 5 x 7 glyphs, one string a row
    'L': ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    'U': ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    'M': ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    'I': ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    'V': ["10001", "10001", "10001", "10001", "01010", "01010", "00100"],
    'E': ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    'X': ["10001", "01010", "00100", "00100", "00100", "01010", "10001"],
    'C': ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    'O': ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    'D': ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    ' ': ["00000"] * 7,
}


def blend(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def main():
    px = [[blend((255, 255, 255), (214, 232, 248), y / (H - 1)) for _ in range(W)] for y in range(H)]
    blue, dark = (38, 110, 186), (20, 60, 110)
    # The cloud: three circles on a flat base.
    circles = [(38, 34, 14), (56, 25, 17), (74, 34, 13)]
    for y in range(H):
        for x in range(W):
            inside = any((x - cx) ** 2 + (y - cy) ** 2 <= r * r for cx, cy, r in circles) or (
                26 <= x <= 86 and 34 <= y <= 47)
            if inside:
                px[y][x] = blend((255, 255, 255), blue, 0.15 + 0.5 * (y - 8) / 40)
    # A trace through it: falling backscatter with a reflection.
    for x in range(12, 104):
        y = 18 + (x - 12) * 24 // 92
        if 60 <= x <= 62:
            y -= 10
        for dy in (0, 1):
            px[y + dy][x] = dark
    # The words.
    text, scale, x0, y0 = "LUMIVEX CLOUD", 3, 114, 20
    for i, ch in enumerate(text):
        for r, row in enumerate(FONT[ch]):
            for c, bit in enumerate(row):
                if bit == "1":
                    for dy in range(scale):
                        for dx in range(scale):
                            px[y0 + r * scale + dy][x0 + i * 16 + c * scale + dx] = dark if i < 7 else blue
    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in px)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open("cloud_logo.png", "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
