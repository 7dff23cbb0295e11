#!/usr/bin/env python3
"""Draws the application icon and writes it as a Windows .ico file or as the PNG files of
a freedesktop icon theme.

Usage: make_icon.py OUTPUT.ico
       make_icon.py --hicolor THEME_DIR NAME

A gold key cap with a start triangle on the window's dark background, drawn with 4x4
supersampling. The .ico holds 16, 24, 32, 48 and 256 pixels: the small sizes as 32-bit DIBs,
the largest as PNG, as Windows expects. The theme gets THEME_DIR/<n>x<n>/apps/NAME.png at the
sizes desktops look for. Only the standard library is used.
"""

import os

import struct
import sys
import zlib

BACKGROUND = (0x15, 0x15, 0x19)
BACKGROUND_EDGE = (0x2A, 0x2A, 0x35)
CAP = (0x1F, 0x1F, 0x25)
GOLD = (0xD4, 0xA0, 0x17)
SIZES = (16, 24, 32, 48, 256)
THEME_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
SAMPLES = 4


def in_rounded_rect(x, y, left, top, right, bottom, radius):
    if not (left <= x <= right and top <= y <= bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius**2


def in_triangle(x, y):
    # A right-pointing triangle in the middle of the cap.
    left, right, top, bottom = 0.40, 0.66, 0.36, 0.64
    if x < left or x > right:
        return False
    half = (bottom - top) / 2 * (right - x) / (right - left)
    return abs(y - 0.5) <= half


def colour_at(x, y):
    """Colour and coverage (0 or 1) of one sample; x and y run from 0 to 1."""
    if not in_rounded_rect(x, y, 0.02, 0.02, 0.98, 0.98, 0.20):
        return None
    if not in_rounded_rect(x, y, 0.06, 0.06, 0.94, 0.94, 0.17):
        return BACKGROUND_EDGE
    if in_triangle(x, y):
        return GOLD
    if in_rounded_rect(x, y, 0.17, 0.17, 0.83, 0.83, 0.12):
        if in_rounded_rect(x, y, 0.23, 0.23, 0.77, 0.77, 0.07):
            return CAP
        return GOLD
    return BACKGROUND


def draw(size):
    """Rows of (r, g, b, a) pixels, top row first."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            total = [0, 0, 0]
            covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    colour = colour_at((px + (sx + 0.5) / SAMPLES) / size,
                                       (py + (sy + 0.5) / SAMPLES) / size)
                    if colour is not None:
                        covered += 1
                        for i in range(3):
                            total[i] += colour[i]
            if covered:
                pixel = tuple(round(c / covered) for c in total) + (
                    round(255 * covered / SAMPLES**2),)
            else:
                pixel = (0, 0, 0, 0)
            row.append(pixel)
        rows.append(row)
    return rows


def png(rows):
    size = len(rows)
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(rows):
    size = len(rows)
    # Height is doubled: the colour rows are followed by the AND mask, bottom row first.
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, pixel in enumerate(row):
            if pixel[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + pixels + bytes(mask)


def write_ico(path):
    images = []
    for size in SIZES:
        rows = draw(size)
        images.append((size, png(rows) if size >= 256 else dib(rows)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        side = size % 256  # 0 means 256
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in images)
    with open(path, "wb") as file:
        file.write(out)


def write_theme(theme_dir, name):
    for size in THEME_SIZES:
        folder = os.path.join(theme_dir, f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name + ".png"), "wb") as file:
            file.write(png(draw(size)))


def main():
    if sys.argv[1] == "--hicolor":
        write_theme(sys.argv[2], sys.argv[3])
    else:
        write_ico(sys.argv[1])


if __name__ == "__main__":
    main()
