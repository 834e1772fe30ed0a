#!/usr/bin/env python3
"""Draws skin/dialog_shadow.png, the drop shadow of the skinned dialogs.

The shadow window lies 30 px left of its dialog, 10 px above it, 25 px right of it and 44 px
below it; the picture is stretched in nine slices whose corners keep their size (left 40,
top 20, right 35, bottom 54), so the dialog's own area in the picture runs from (30, 10) to
(w - 25, h - 44) and stays fully transparent: only the soft dark rim around it shows.
"""
import math
import struct
import sys
import zlib

WIDTH, HEIGHT = 120, 120
LEFT, TOP, RIGHT, BOTTOM = 30, 10, WIDTH - 25, HEIGHT - 44
MAX_ALPHA = 72


def alpha_at(x, y):
    px, py = x + 0.5, y + 0.5
    dx = max(LEFT - px, 0.0, px - RIGHT)
    dy = max(TOP - py, 0.0, py - BOTTOM)
    if dx == 0 and dy == 0:
        return 0
    reach_x = LEFT if px < LEFT else WIDTH - RIGHT
    reach_y = TOP if py < TOP else HEIGHT - BOTTOM
    distance = math.hypot(dx / reach_x, dy / reach_y)
    if distance >= 1.0:
        return 0
    return int(round(MAX_ALPHA * (1.0 - distance) ** 2))


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    rows = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            row += [0, 0, 0, alpha_at(x, y)]
        rows.append(row)
    out = sys.argv[1] if len(sys.argv) > 1 else "dialog_shadow.png"
    with open(out, "wb") as f:
        f.write(png(WIDTH, HEIGHT, rows))


if __name__ == "__main__":
    main()
