#!/usr/bin/env python3
"""Draws skin/spinner.png and skin/spinner_bkg.png, the spinner of the home page.

spinner_bkg.png is a pale disc with a soft rim; spinner.png a blue arc of 270 degrees whose
alpha fades from its head to its tail, on a transparent ground. The spinner window turns the
arc about the centre on top of the disc.
"""
import math
import struct
import sys
import zlib

SIZE = 48
CENTRE = SIZE / 2
RADIUS = 17.0
WIDTH = 5.0


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def coverage(distance, inner, outer):
    """How much of a pixel at `distance` from the centre lies between the two radii."""
    return max(0.0, min(1.0, outer - distance + 0.5) - max(0.0, inner - distance + 0.5))


def arc_pixel(x, y):
    dx, dy = x + 0.5 - CENTRE, y + 0.5 - CENTRE
    distance = math.hypot(dx, dy)
    ring = coverage(distance, RADIUS - WIDTH / 2, RADIUS + WIDTH / 2)
    # Angle clockwise from the top; the head of the arc is at the top.
    angle = (math.degrees(math.atan2(dx, -dy)) + 360) % 360
    along = 1.0 - angle / 270.0 if angle <= 270 else 0.0
    alpha = int(round(255 * ring * along))
    return [0x2d, 0x8c, 0xf0, alpha]


def disc_pixel(x, y):
    distance = math.hypot(x + 0.5 - CENTRE, y + 0.5 - CENTRE)
    inside = coverage(distance, 0.0, RADIUS + WIDTH / 2 + 2)
    rim = coverage(distance, RADIUS - WIDTH / 2, RADIUS + WIDTH / 2)
    grey = int(round(255 - 20 * rim))
    return [grey, grey, grey, int(round(255 * inside))]


def draw(pixel):
    return [sum((pixel(x, y) for x in range(SIZE)), []) for y in range(SIZE)]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    with open(f"{folder}/spinner.png", "wb") as f:
        f.write(png(SIZE, SIZE, draw(arc_pixel)))
    with open(f"{folder}/spinner_bkg.png", "wb") as f:
        f.write(png(SIZE, SIZE, draw(disc_pixel)))


if __name__ == "__main__":
    main()
