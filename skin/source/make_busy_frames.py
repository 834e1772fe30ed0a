#!/usr/bin/env python3
"""Draws skin/busy_1.svg to busy_7.svg, the seven frames of the busy animation.

Seven dots lie on a ring; in frame k the dot k is the head of a tail that fades behind it, so
that stepping through the frames turns the tail clockwise. The animation windows show the
frames at 16 or 32 pixels (icon-size of the styles "style_animate_N" and "style_big_animate_N").
"""
import math
import sys

FRAMES = 7
SIZE = 32
RING = 11.5
DOT = 3.0
COLOUR = "#2d8cf0"
FADE = [1.0, 0.72, 0.5, 0.34, 0.24, 0.17, 0.12]


def frame(k):
    dots = []
    for i in range(FRAMES):
        angle = 2 * math.pi * i / FRAMES - math.pi / 2
        x = SIZE / 2 + RING * math.cos(angle)
        y = SIZE / 2 + RING * math.sin(angle)
        behind = (k - i) % FRAMES
        dots.append(f'  <circle cx="{x:.2f}" cy="{y:.2f}" r="{DOT}" fill="{COLOUR}" '
                    f'fill-opacity="{FADE[behind]}"/>')
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" '
            f'viewBox="0 0 {SIZE} {SIZE}">\n' + "\n".join(dots) + "\n</svg>\n")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    for k in range(FRAMES):
        with open(f"{folder}/busy_{k + 1}.svg", "w") as f:
            f.write(frame(k))


if __name__ == "__main__":
    main()
