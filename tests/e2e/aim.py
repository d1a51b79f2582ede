#!/usr/bin/env python3
"""Where on the screen a tile of a world lies, seen from the looks the '/' key took: prints
"dx dy", the tile's offset in pixels from the first look's point.

    aim.py TOPFILE TILE < looks

TOPFILE is the world's topology file (the tile centres); each line of `looks` is
"x y px py pz": a screen point and the centre of the tile the '/' key named there (its log
line "p ..."). At least three looks, not in a line. The looks map directions on the globe
round the first look's tile to screen offsets; a tile far away, even behind the horizon, is
placed along the great circle at its angular distance, so the answer points the way to turn.
"""
import math
import struct
import sys

RECORD = 88  # bytes of one tile's record; its centre is three floats at byte 20


def centre(top, tile):
    header = top.index(b"\n") + 1
    return struct.unpack_from("<3f", top, header + tile * RECORD + 20)


def unit(v):
    n = math.sqrt(sum(c * c for c in v))
    return [c / n for c in v]


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def log_map(n, e1, e2, p):
    """The point p on the unit sphere as a tangent vector at n: its direction, scaled to the
    angle between them, in the basis e1, e2."""
    p = unit(p)
    angle = math.acos(max(-1.0, min(1.0, dot(n, p))))
    t = [pc - dot(n, p) * nc for pc, nc in zip(p, n)]
    length = math.sqrt(dot(t, t))
    if length < 1e-9:
        return 0.0, 0.0
    return angle * dot(t, e1) / length, angle * dot(t, e2) / length


def main():
    top = open(sys.argv[1], "rb").read()
    target = centre(top, int(sys.argv[2]))
    looks = [list(map(float, line.split())) for line in sys.stdin if line.strip()]
    if len(looks) < 3:
        sys.exit("aim.py: fewer than three looks")
    n = unit(looks[0][2:5])
    e1 = unit(cross(n, [0.0, 0.0, 1.0] if abs(n[2]) < 0.9 else [1.0, 0.0, 0.0]))
    e2 = cross(n, e1)
    # Screen offset = J * tangent offset, fitted by least squares over the looks.
    rows = []
    for x, y, *p in looks[1:]:
        u, v = log_map(n, e1, e2, p)
        rows.append((u, v, x - looks[0][0], y - looks[0][1]))
    suu = sum(r[0] * r[0] for r in rows)
    suv = sum(r[0] * r[1] for r in rows)
    svv = sum(r[1] * r[1] for r in rows)
    det = suu * svv - suv * suv
    if abs(det) < 1e-12:
        sys.exit("aim.py: the looks do not span the screen")
    answer = []
    for k in (2, 3):
        su = sum(r[0] * r[k] for r in rows)
        sv = sum(r[1] * r[k] for r in rows)
        answer.append(((svv * su - suv * sv) / det, (suu * sv - suv * su) / det))
    u, v = log_map(n, e1, e2, target)
    dx = answer[0][0] * u + answer[0][1] * v
    dy = answer[1][0] * u + answer[1][1] * v
    print(round(dx), round(dy))


main()
