#!/usr/bin/env python3
"""Draws the contact editor's pictures into skin/contact_edit_ctrl/: the default head of a
phone contact ("default_contact_image.png") and the SIM card of a SIM contact on a phone
with one card ("sim_contact_icon.PNG") or two ("sim1_contact_icon.PNG",
"sim2_contact_icon.PNG", with one or two marks). 72 x 72 pixels, anti-aliased by sampling
each pixel 4 x 4 times.
"""
import os
import struct
import sys
import zlib

SIZE = 72
SAMPLES = 4
BACKGROUND = (238, 241, 245)
HEAD = (176, 186, 198)
CARD = (45, 140, 240)
MARK = (255, 255, 255)


def head(x, y):
    in_head = (x - 36) ** 2 + (y - 28) ** 2 <= 13 ** 2
    in_body = y >= 46 and (x - 36) ** 2 / 24.0 ** 2 + (y - 68) ** 2 / 22.0 ** 2 <= 1
    return HEAD if in_head or in_body else None


def card(marks):
    def shape(x, y):
        # A card with its top right corner cut off.
        if not (18 <= x <= 54 and 12 <= y <= 60) or (x - 44) > (y - 12):
            return None
        for i in range(marks):
            left = 24 + i * 14
            if left <= x <= left + 10 and 38 <= y <= 52:
                return MARK
        if marks == 0 and 26 <= x <= 46 and 32 <= y <= 50:
            return MARK
        return CARD
    return shape


def pixel(shape, px, py):
    total = [0, 0, 0]
    for sx in range(SAMPLES):
        for sy in range(SAMPLES):
            colour = shape(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES) or BACKGROUND
            for i in range(3):
                total[i] += colour[i]
    return bytes(round(c / (SAMPLES * SAMPLES)) for c in total) + b"\xff"


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write(path, shape):
    rows = b""
    for y in range(SIZE):
        rows += b"\x00" + b"".join(pixel(shape, x, y) for x in range(SIZE))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    write(os.path.join(folder, "default_contact_image.png"), head)
    write(os.path.join(folder, "sim_contact_icon.PNG"), card(0))
    write(os.path.join(folder, "sim1_contact_icon.PNG"), card(1))
    write(os.path.join(folder, "sim2_contact_icon.PNG"), card(2))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "contact_edit_ctrl")
