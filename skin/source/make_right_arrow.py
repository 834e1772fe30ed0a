#!/usr/bin/env python3
"""Draws skin/right_arrow.png, the arrow at the right end of a menu row that opens a submenu.

A small right-pointing triangle in the menu's text grey, anti-aliased by sampling each pixel
4 x 4 times, on a transparent background.
"""
import struct
import sys
import zlib

WIDTH, HEIGHT = 8, 12
COLOUR = (70, 70, 70)
SAMPLES = 4
# The triangle: left edge from (1.5, 2) to (1.5, 10), tip at (6.5, 6).
LEFT, TOP, BOTTOM, TIP_X, TIP_Y = 1.5, 2.0, 10.0, 6.5, 6.0


def inside(x, y):
    if x < LEFT or x > TIP_X:
        return False
    half = (TIP_X - x) / (TIP_X - LEFT) * (BOTTOM - TOP) / 2.0
    return TIP_Y - half <= y <= TIP_Y + half


def alpha_at(px, py):
    hits = 0
    for sx in range(SAMPLES):
        for sy in range(SAMPLES):
            if inside(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES):
                hits += 1
    return round(255 * hits / (SAMPLES * SAMPLES))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main(path):
    rows = b""
    for y in range(HEIGHT):
        rows += b"\x00" + b"".join(bytes(COLOUR + (alpha_at(x, y),)) for x in range(WIDTH))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "right_arrow.png")
