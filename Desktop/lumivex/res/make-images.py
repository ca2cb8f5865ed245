# The about box's logos and the window-list glyph, drawn as plain pixel art
# and the report logo (python3 make-images.py writes the three PNG files and
# report-logo.bmp here).
import zlib, struct, math
def png(path, w, h, px):
    raw = b''.join(b'\x00' + bytes(sum((px[y][x] for x in range(w)), ())) for y in range(h))
    def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    open(path, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))
F = {'L':["10000","10000","10000","10000","10000","10000","11111"],'U':["10001","10001","10001","10001","10001","10001","01110"],
'M':["10001","11011","10101","10101","10001","10001","10001"],'I':["11111","00100","00100","00100","00100","00100","11111"],
'V':["10001","10001","10001","10001","01010","01010","00100"],'E':["11111","10000","10000","11110","10000","10000","11111"],
'X':["10001","01010","00100","00100","00100","01010","10001"],'Q':["01110","10001","10001","10001","10101","10010","01101"],
'N':["10001","11001","10101","10011","10001","10001","10001"],'D':["11110","10001","10001","10001","10001","10001","11110"],
'O':["01110","10001","10001","10001","10001","10001","01110"],'R':["11110","10001","10001","11110","10100","10010","10001"]}
def text(px, s, x0, y0, sc, col):
    for k, ch in enumerate(s):
        for r, row in enumerate(F[ch]):
            for c, b in enumerate(row):
                if b == '1':
                    for dy in range(sc):
                        for dx in range(sc):
                            px[y0 + r*sc + dy][x0 + k*6*sc + c*sc + dx] = col
# product logo: gradient, a trace decaying to the right, the name
w, h = 300, 56
px = [[(int(20 + 10*x/w), int(50 + 90*x/w), int(120 + 60*x/w), 255) for x in range(w)] for y in range(h)]
for x in range(8, 120):
    y = int(12 + (x - 8) * 0.25 + (6 if x in range(40, 43) else 0) - (10 if x in range(70, 73) else 0))
    for t in (0, 1):
        px[min(h-1, y + t)][x] = (255, 230, 120, 255)
text(px, "LUMIVEX", 128, 14, 4, (255, 255, 255, 255))
png('lumivex-logo.png', w, h, px)
# maker logo
w, h = 240, 70
px = [[(255, 255, 255, 255) for x in range(w)] for y in range(h)]
for y in range(10, 60):
    for x in range(10, 22):
        px[y][x] = (190, 30, 40, 255)
text(px, "QUENDOR", 32, 21, 4, (60, 60, 70, 255))
png('maker-logo.png', w, h, px)
# window list glyph: three stacked windows
w, h = 16, 16
px = [[(0, 0, 0, 0) for x in range(w)] for y in range(h)]
for k, (x0, y0) in enumerate(((1, 1), (4, 4), (7, 7))):
    for x in range(x0, x0 + 8):
        for y in range(y0, y0 + 8):
            edge = x in (x0, x0 + 7) or y in (y0, y0 + 7) or y == y0 + 1
            px[y][x] = (30, 60, 130, 255) if edge else (255, 255, 255, 255)
png('window-list.png', w, h, px)
# report logo: resource 302 of the program, 516 x 32 at 24 bits per pixel
# (a bottom-up BMP), the page header of every PDF report
def bmp24(path, w, h, px):
    stride = (w * 3 + 3) // 4 * 4
    rows = b''.join(bytes(sum(((p[2], p[1], p[0]) for p in px[y]), ())) + b'\x00' * (stride - w * 3) for y in reversed(range(h)))
    head = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    open(path, 'wb').write(b'BM' + struct.pack('<IHHI', 14 + len(head) + len(rows), 0, 0, 14 + len(head)) + head + rows)
w, h = 516, 32
px = [[(int(16 + 24*x/w), int(40 + 100*x/w), int(110 + 80*x/w), 255) for x in range(w)] for y in range(h)]
for x in range(6, 150):
    y = int(6 + (x - 6) * 0.12 + (4 if x in range(50, 53) else 0) - (6 if x in range(96, 99) else 0))
    for t in (0, 1):
        px[min(h-1, y + t)][x] = (255, 230, 120, 255)
text(px, "LUMIVEX", 170, 5, 3, (255, 255, 255, 255))
bmp24('report-logo.bmp', w, h, px)
