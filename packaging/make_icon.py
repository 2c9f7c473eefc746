#!/usr/bin/env python3
"""Draws the desktop icon, packaging/skyreach.png (256 x 256, RGBA): a dusk sky
over the menu's mountains, a dragon in flight and the scope's reticle on it.

Plain Python (zlib + struct), like the house ads' pictures:
    python3 packaging/make_icon.py
Shapes are tested per sample on a 3 x 3 grid in each pixel, so edges are smooth.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 256
GRID = 3
RADIUS = 0.47  # the round badge, as a share of the size


def lerp(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def inside(poly, x, y):
    hit = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


# Coordinates in 0..1, y down.
BACK_RANGE = [(0.0, 0.74), (0.14, 0.58), (0.27, 0.69), (0.42, 0.52), (0.6, 0.7), (0.76, 0.55),
              (0.9, 0.66), (1.0, 0.6), (1.0, 1.0), (0.0, 1.0)]
FRONT_RANGE = [(0.0, 0.84), (0.2, 0.7), (0.36, 0.8), (0.55, 0.68), (0.74, 0.82), (0.88, 0.74),
               (1.0, 0.8), (1.0, 1.0), (0.0, 1.0)]


def dragon():
    """A dragon seen from below: body, neck and head, tail, two swept wings."""
    cx, cy = 0.5, 0.42
    body = [(cx - 0.035, cy - 0.06), (cx + 0.035, cy - 0.06), (cx + 0.03, cy + 0.08), (cx, cy + 0.24),
            (cx - 0.03, cy + 0.08)]
    head = [(cx - 0.022, cy - 0.06), (cx, cy - 0.16), (cx + 0.022, cy - 0.06)]
    left = [(cx - 0.02, cy - 0.04), (cx - 0.2, cy - 0.14), (cx - 0.36, cy - 0.1), (cx - 0.3, cy - 0.05),
            (cx - 0.33, cy + 0.0), (cx - 0.24, cy + 0.0), (cx - 0.25, cy + 0.05), (cx - 0.14, cy + 0.03),
            (cx - 0.02, cy + 0.07)]
    right = [(2 * cx - x, y) for (x, y) in left]
    return [body, head, left, right]


DRAGON = dragon()


def colour_at(x, y):
    """The icon's colour and coverage at one sample (x, y in 0..1)."""
    dx, dy = x - 0.5, y - 0.5
    r = math.hypot(dx, dy)
    if r > RADIUS:
        return None
    # Dusk: deep blue at the top to warm orange at the horizon.
    c = lerp((28, 34, 78), (236, 130, 70), min(1.0, max(0.0, (y - 0.08) / 0.62)))
    if inside(BACK_RANGE, x, y):
        c = (58, 52, 96)
    if inside(FRONT_RANGE, x, y):
        c = (30, 28, 56)
    if any(inside(p, x, y) for p in DRAGON):
        c = (24, 18, 30)
    # The reticle: a ring and a cross with a gap in the middle, in the scope's red.
    ring = abs(math.hypot(x - 0.5, y - 0.42) - 0.2)
    on_cross = (abs(x - 0.5) < 0.006 and 0.06 < abs(y - 0.42) < 0.26) or \
               (abs(y - 0.42) < 0.006 and 0.06 < abs(x - 0.5) < 0.26)
    if ring < 0.008 or on_cross:
        c = (235, 50, 40)
    # A light rim around the badge.
    if r > RADIUS - 0.018:
        c = (245, 170, 60)
    return c


def render():
    rows = []
    for py in range(SIZE):
        row = bytearray()
        for px in range(SIZE):
            acc = [0.0, 0.0, 0.0]
            cover = 0
            for sy in range(GRID):
                for sx in range(GRID):
                    c = colour_at((px + (sx + 0.5) / GRID) / SIZE, (py + (sy + 0.5) / GRID) / SIZE)
                    if c is None:
                        continue
                    cover += 1
                    for i in range(3):
                        acc[i] += c[i]
            if cover == 0:
                row += bytes((0, 0, 0, 0))
            else:
                row += bytes([int(round(a / cover)) for a in acc] + [int(round(255 * cover / GRID ** 2))])
        rows.append(bytes(row))
    return rows


def write_png(path, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + r for r in rows)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    write_png(os.path.join(HERE, "skyreach.png"), render())
