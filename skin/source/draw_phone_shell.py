#!/usr/bin/env python3
"""Draws the default phone shell, skin/screenshot/phone_shell_default.png: a dark phone body
with rounded corners, a speaker slot and a home button, transparent around the body and over
the screen area. The screen area must match "default" and "default_embedded" of
skin/screenshot/phone_shell.ini. Standard library only; run from the repository folder."""
import struct
import zlib

WIDTH, HEIGHT = 170, 340
SCREEN = (13, 42, 144, 256)  # x, y, w, h
BODY = (0.5, 0.5, WIDTH - 0.5, HEIGHT - 0.5)
RADIUS = 24.0
BODY_COLOUR = (43, 47, 54)
EDGE_COLOUR = (92, 99, 110)
KEY_COLOUR = (70, 76, 86)
SAMPLES = 4  # per axis, for smooth edges


def inside_rounded(px, py, rect, radius):
    left, top, right, bottom = rect
    if px < left or px > right or py < top or py > bottom:
        return False
    cx = min(max(px, left + radius), right - radius)
    cy = min(max(py, top + radius), bottom - radius)
    return (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2


def pixel(x, y):
    sx, sy, sw, sh = SCREEN
    if sx <= x < sx + sw and sy <= y < sy + sh:
        return (0, 0, 0, 0)
    covered = edge = 0
    for i in range(SAMPLES):
        for j in range(SAMPLES):
            px = x + (i + 0.5) / SAMPLES
            py = y + (j + 0.5) / SAMPLES
            if inside_rounded(px, py, BODY, RADIUS):
                covered += 1
                inner = (BODY[0] + 2, BODY[1] + 2, BODY[2] - 2, BODY[3] - 2)
                if not inside_rounded(px, py, inner, RADIUS - 2):
                    edge += 1
    if covered == 0:
        return (0, 0, 0, 0)
    colour = BODY_COLOUR
    if edge * 2 > covered:
        colour = EDGE_COLOUR
    # The speaker slot and the home button.
    if 65 <= x < 105 and 22 <= y < 26:
        colour = KEY_COLOUR
    if (x + 0.5 - WIDTH / 2) ** 2 + (y + 0.5 - 319) ** 2 <= 11 ** 2:
        colour = KEY_COLOUR
    alpha = round(255 * covered / (SAMPLES * SAMPLES))
    return colour + (alpha,)


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


rows = [[pixel(x, y) for x in range(WIDTH)] for y in range(HEIGHT)]
with open("skin/screenshot/phone_shell_default.png", "wb") as out:
    out.write(png(WIDTH, HEIGHT, rows))
