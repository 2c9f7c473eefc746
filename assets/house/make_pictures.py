#!/usr/bin/env python3
"""Draws the promoted games' pictures: icons, button images, promo and
background pictures, and the trailer's frames (the video stand-in).

Plain Python (zlib + struct), so anyone can re-run it:
    python3 assets/house/make_pictures.py
Each picture is a flat colour field with the game's initial drawn from a
5 x 7 pixel font, scaled up. Output: assets/house/pictures/, videos/.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

GLYPHS = {
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    "W": ["10001", "10001", "10001", "10101", "10101", "11011", "10001"],
}

GAMES = [
    # name, initial, main colour, accent colour
    ("dragon_rider", "D", (200, 60, 40), (255, 210, 80)),
    ("sky_archer", "S", (40, 120, 210), (230, 240, 255)),
    ("castle_siege", "C", (90, 90, 100), (240, 180, 60)),
    ("wyvern_rush", "W", (40, 150, 90), (250, 250, 250)),
]


def png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    data += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def shade(colour, factor):
    return tuple(max(0, min(255, int(c * factor))) for c in colour)


def picture(width, height, initial, main, accent, glyph_scale, gx, gy, gradient=True):
    glyph = GLYPHS[initial]
    def pixel(x, y):
        gcol = (x - gx) // glyph_scale
        grow = (y - gy) // glyph_scale
        if 0 <= grow < 7 and 0 <= gcol < 5 and x >= gx and y >= gy and glyph[grow][gcol] == "1":
            return accent
        return shade(main, 1.15 - 0.4 * y / height) if gradient else main
    return pixel


def centred(width, height, initial, main, accent, scale):
    return picture(width, height, initial, main, accent, scale, (width - 5 * scale) // 2, (height - 7 * scale) // 2)


def main():
    for name, initial, colour, accent in GAMES:
        out = os.path.join(HERE, "pictures", name)
        png(out + "_icon.png", 64, 64, centred(64, 64, initial, colour, accent, 6))
        png(out + "_button.png", 128, 96, centred(128, 96, initial, shade(colour, 0.8), accent, 8))
        png(out + "_promo.png", 320, 160, centred(320, 160, initial, colour, accent, 16))
        png(out + "_bg.png", 160, 120, lambda x, y, c=colour: shade(c, 0.35 + 0.25 * math.sin(x / 18.0 + y / 30.0)))
    # The trailer of one game: eight frames of its initial sliding across.
    name, initial, colour, accent = GAMES[3]
    for frame in range(8):
        png(os.path.join(HERE, "videos", name, "frame_%02d.png" % frame), 160, 90,
            picture(160, 90, initial, colour, accent, 8, 10 + frame * 12, 17))


if __name__ == "__main__":
    main()
