#!/usr/bin/env python3
"""Draws the base-set picture (double-struck G, "=", double-struck Z) as a 24-bit BMP.

Run once by hand; the picture it writes is committed beside it:
    python3 ui/resources/make_grundmenge.py ui/resources/grundmenge.bmp
Only the standard library is used, and every pixel is either black or the button-face
grey, so the output is the same on every machine.
"""
import math
import struct
import sys

WIDTH, HEIGHT = 86, 28
BLACK = (0, 0, 0)
GREY = (212, 208, 200)

TOP, BOTTOM = 3, 24  # glyph rows; a three-pixel margin above and below


def draw():
    ink = [[False] * WIDTH for _ in range(HEIGHT)]

    def dot(x, y):
        x, y = math.floor(x + 0.5), math.floor(y + 0.5)  # round half up, never to even
        if 0 <= x < WIDTH and 0 <= y < HEIGHT:
            ink[y][x] = True

    def bar(x0, x1, y0, y1):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                dot(x, y)

    def line(x0, y0, x1, y1):
        steps = max(abs(x1 - x0), abs(y1 - y0))
        for i in range(steps + 1):
            t = i / steps
            dot(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t)

    def arc(cx, cy, r, start_deg, end_deg):
        # Angles counted anticlockwise from the right, as on paper (y grows downwards).
        n = int(abs(end_deg - start_deg) * r / 20) + 8
        for i in range(n + 1):
            a = math.radians(start_deg + (end_deg - start_deg) * i / n)
            dot(cx + r * math.cos(a), cy - r * math.sin(a))

    # Double-struck G: an open ring, a second stroke inside its left side, the spur.
    cx, cy = 13.5, (TOP + BOTTOM) / 2
    for r in (10.5, 10.0):
        arc(cx, cy, r, 40, 320)
    arc(cx, cy, 7.0, 105, 255)
    bar(14, 24, 14, 15)
    bar(23, 24, 14, 20)

    # The equals sign.
    bar(33, 52, 10, 11)
    bar(33, 52, 16, 17)

    # Double-struck Z: the two bars and a hollow diagonal of two parallel strokes.
    bar(61, 82, TOP, TOP + 1)
    bar(61, 82, BOTTOM - 1, BOTTOM)
    line(77, TOP + 2, 61, BOTTOM - 2)
    line(82, TOP + 2, 66, BOTTOM - 2)
    return ink


def write_bmp(path, ink):
    row_bytes = WIDTH * 3
    padding = (4 - row_bytes % 4) % 4
    image_size = (row_bytes + padding) * HEIGHT
    header = struct.pack("<2sIHHI", b"BM", 54 + image_size, 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, image_size, 3780, 3780, 0, 0)
    rows = []
    for y in reversed(range(HEIGHT)):  # BMP rows run from the bottom up
        row = bytearray()
        for x in range(WIDTH):
            r, g, b = BLACK if ink[y][x] else GREY
            row += bytes((b, g, r))
        rows.append(bytes(row) + b"\0" * padding)
    with open(path, "wb") as f:
        f.write(header + info + b"".join(rows))


if __name__ == "__main__":
    write_bmp(sys.argv[1] if len(sys.argv) > 1 else "grundmenge.bmp", draw())
