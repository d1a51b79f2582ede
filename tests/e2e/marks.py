#!/usr/bin/env python3
"""Finds the tutorial's letters on a screenshot: prints one line "x y pixels" per patch of
the letters' colour, its centre and size, left to right. The prompt's box in the top right
corner is left out: its text is drawn in another colour, but it must not count either way.

    marks.py SHOT.png
"""
import subprocess
import sys

COLOUR = bytes((0xF3, 0xDA, 0x7C))  # the letters' (0.9, 0.7, 0.2) as the screen shows it
NEAR = 24  # pixels of one letter lie within this many pixels of each other


def main():
    ppm = subprocess.run(["convert", sys.argv[1], "-depth", "8", "ppm:-"],
                         check=True, capture_output=True).stdout
    # "P6\nW H\n255\n", then the pixels (whose first bytes may look like blanks)
    header_end = 0
    for _ in range(3):
        header_end = ppm.index(b"\n", header_end) + 1
    _, size, _ = ppm[:header_end].split(b"\n", 2)
    width = int(size.split()[0])
    pixels = ppm[header_end:]
    prompt_left, prompt_bottom = width - 2 * width // 5, (2 * width // 5) // 4
    patches = []  # [sum x, sum y, count]
    at = pixels.find(COLOUR)
    while at >= 0:
        if at % 3 == 0:
            x, y = (at // 3) % width, (at // 3) // width
            if not (x >= prompt_left and y < prompt_bottom):
                for p in patches:
                    if abs(p[0] / p[2] - x) < NEAR and abs(p[1] / p[2] - y) < NEAR:
                        p[0] += x
                        p[1] += y
                        p[2] += 1
                        break
                else:
                    patches.append([x, y, 1])
        at = pixels.find(COLOUR, at + 1)
    for sx, sy, n in sorted(patches, key=lambda p: p[0] / p[2]):
        if n >= 8:
            print(round(sx / n), round(sy / n), n)


main()
