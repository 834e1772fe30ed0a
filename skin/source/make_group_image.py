#!/usr/bin/env python3
"""Draws the picture of a group without one of its own into the skin folder:
"default_group_image.png", two heads side by side, 63 x 63 pixels, anti-aliased by sampling
each pixel 4 x 4 times.
"""
import os
import sys

from make_contact_icons import chunk, pixel

import struct
import zlib

SIZE = 63
BACK_HEAD = (196, 204, 214)
FRONT_HEAD = (150, 162, 178)


def person(cx, top, scale):
    def shape(x, y):
        in_head = (x - cx) ** 2 + (y - top - 11 * scale) ** 2 <= (10 * scale) ** 2
        body_top = top + 24 * scale
        in_body = y >= body_top and (x - cx) ** 2 / (19.0 * scale) ** 2 + (
            y - body_top - 18 * scale) ** 2 / (18.0 * scale) ** 2 <= 1
        return in_head or in_body
    return shape


def group(x, y):
    if person(25, 14, 1.0)(x, y):
        return FRONT_HEAD
    if person(42, 8, 0.85)(x, y):
        return BACK_HEAD
    return None


def main(folder):
    rows = b""
    for y in range(SIZE):
        rows += b"\x00" + b"".join(pixel(group, x, y) for x in range(SIZE))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    with open(os.path.join(folder, "default_group_image.png"), "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "..")
