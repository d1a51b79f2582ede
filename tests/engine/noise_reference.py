#!/usr/bin/env python3
"""Independent reference for the game's simplex noise, written from the algorithm's description
rather than from engine/noise.cpp. It prints the golden values that test_noise.cpp checks.

Float steps are emulated by rounding every result to binary32 (Python floats are binary64;
rounding an exact-in-double sum, difference or product of two binary32 values gives the
binary32 result). Steps with the double constants stay in double and are rounded once.
Run: python3 tests/engine/noise_reference.py
"""
import math
import struct


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


PERLIN = [
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69,
    142, 8, 99, 37, 240, 21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219,
    203, 117, 35, 11, 32, 57, 177, 33, 88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175,
    74, 165, 71, 134, 139, 48, 27, 166, 77, 146, 158, 231, 83, 111, 229, 122, 60, 211, 133, 230,
    220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54, 65, 25, 63, 161, 1, 216, 80, 73, 209, 76,
    132, 187, 208, 89, 18, 169, 200, 196, 135, 130, 116, 188, 159, 86, 164, 100, 109, 198, 173,
    186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212, 207, 206,
    59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213, 119, 248, 152, 2, 44, 154, 163,
    70, 221, 153, 101, 155, 167, 43, 172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232,
    178, 185, 112, 104, 218, 246, 97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162,
    241, 81, 51, 145, 235, 249, 14, 239, 107, 49, 192, 214, 31, 181, 199, 106, 157, 184, 84, 204,
    176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93, 222, 114, 67, 29, 24, 72, 243, 141,
    128, 195, 78, 66, 215, 61, 156, 180,
]
assert sorted(PERLIN) == list(range(256))
PERM = [PERLIN[i & 255] for i in range(512)]
MOD12 = [p % 12 for p in PERM]
GRAD = [(1, 1, 0), (-1, 1, 0), (1, -1, 0), (-1, -1, 0), (1, 0, 1), (-1, 0, 1), (1, 0, -1),
        (-1, 0, -1), (0, 1, 1), (0, -1, 1), (0, 1, -1), (0, -1, -1)]

F2 = 0.3660254037844386
G2 = 0.21132486540518713
F3 = 1.0 / 3.0
G3 = 1.0 / 6.0


def trunc_floor(v):
    t = int(v)  # truncation toward zero
    return t - 1 if t > v else t


def dot(g, offs):
    acc = f32(g[0] * offs[0])
    for n in range(1, len(offs)):
        acc = f32(acc + f32(g[n] * offs[n]))
    return acc


def contribution(radius, offs, g):
    # Falloff in double on the float squares, rounded once; the rest in float.
    t = radius
    for o in offs:
        t -= f32(o * o)
    t = f32(t)
    if t < 0:
        return 0.0
    t2 = f32(t * t)
    return f32(f32(t2 * t2) * dot(GRAD[g], offs))


def simplex2(x, y):
    x, y = f32(x), f32(y)
    s = f32(f32(x + y) * F2)
    i = trunc_floor(f32(x + s))
    j = trunc_floor(f32(y + s))
    t = f32((i + j) * G2)
    x0 = f32(x - f32(i - t))
    y0 = f32(y - f32(j - t))
    i1, j1 = (1, 0) if x0 > y0 else (0, 1)
    c1 = (f32(f32(x0 - i1) + G2), f32(f32(y0 - j1) + G2))
    c2 = (f32(f32(x0 - 1) + 2 * G2), f32(f32(y0 - 1) + 2 * G2))
    ii, jj = i & 255, j & 255
    g0 = MOD12[ii + PERM[jj]]
    g1 = MOD12[ii + i1 + PERM[jj + j1]]
    g2 = MOD12[ii + 1 + PERM[jj + 1]]
    total = contribution(0.5, (x0, y0), g0)
    total = f32(total + contribution(0.5, c1, g1))
    total = f32(total + contribution(0.5, c2, g2))
    return f32(70.0 * total)


def simplex3(x, y, z):
    x, y, z = f32(x), f32(y), f32(z)
    s = f32(f32(f32(x + y) + z) * F3)
    i = trunc_floor(f32(x + s))
    j = trunc_floor(f32(y + s))
    k = trunc_floor(f32(z + s))
    t = f32((i + j + k) * G3)
    p0 = (f32(x - f32(i - t)), f32(y - f32(j - t)), f32(z - f32(k - t)))
    x0, y0, z0 = p0
    if x0 >= y0:
        if y0 >= z0:
            a, b = (1, 0, 0), (1, 1, 0)
        elif x0 >= z0:
            a, b = (1, 0, 0), (1, 0, 1)
        else:
            a, b = (0, 0, 1), (1, 0, 1)
    else:
        if y0 < z0:
            a, b = (0, 0, 1), (0, 1, 1)
        elif x0 < z0:
            a, b = (0, 1, 0), (0, 1, 1)
        else:
            a, b = (0, 1, 0), (1, 1, 0)
    p1 = tuple(f32(f32(p0[n] - a[n]) + G3) for n in range(3))
    p2 = tuple(f32(f32(p0[n] - b[n]) + 2 * G3) for n in range(3))
    p3 = tuple(f32(f32(p0[n] - 1) + 0.5) for n in range(3))
    ii, jj, kk = i & 255, j & 255, k & 255

    def grad_index(c):
        return MOD12[ii + c[0] + PERM[jj + c[1] + PERM[kk + c[2]]]]

    total = 0.0
    for offs, c in ((p0, (0, 0, 0)), (p1, a), (p2, b), (p3, (1, 1, 1))):
        total = f32(total + contribution(0.6, offs, grad_index(c)))
    return f32(32.0 * total)


def octaves(noise, *coords):
    total = 0.0
    for weight, scale in ((1.0, 1.0), (0.5, 2.0), (0.25, 4.0), (0.125, 8.0)):
        total = f32(total + f32(weight * noise(*(f32(scale * c) for c in coords))))
    return f32(total / 1.875)


POINTS2 = [(0.0, 0.0), (0.5, 0.25), (1.3, -2.7), (-7.25, 3.5), (12.34, 56.78), (0.3, 0.3),
           (-999999.6875, -999999.25), (-1000000.0, 123.5)]
POINTS3 = [(0.0, 0.0, 0.0), (0.1, 0.2, 0.3), (-1.5, 2.25, 0.75), (0.3, 0.3, 0.3),
           (3.7, -8.1, 5.5), (0.577, -0.577, 0.577), (-999999.6875, 0.4, -999999.25),
           (-1000000.0, -999998.5, 17.125),
           # Offsets that tie two by two, where the corner order changes the value.
           (-2.5, -2.5, -1.875), (-1.875, -2.5, -2.5), (-2.5, -1.75, -2.5), (-2.5, -2.0, -2.5)]


def literal(v):
    """A C++ float literal that reads back as exactly this binary32 value."""
    text = "%.9g" % v
    if "." not in text and "e" not in text:
        text += ".0"
    return text + "f"


def row(*values):
    return "{" + ", ".join(literal(v) for v in values) + "},"


def main():
    print("// 2-D: x, y, NoiseSimplex2, NoiseOctaves2")
    for x, y in POINTS2:
        print(row(x, y, simplex2(x, y), octaves(simplex2, x, y)))
    print("// 3-D: x, y, z, NoiseSimplex3, NoiseOctaves3")
    for x, y, z in POINTS3:
        print(row(x, y, z, simplex3(x, y, z), octaves(simplex3, x, y, z)))


if __name__ == "__main__":
    main()
