#!/usr/bin/env python3
"""Draws the white logo of the header bands, assets/images/background-white.png: a sprout in a
ring, white on transparent, 144 x 144. Plain Python (no imaging library); the PNG is committed,
so builds do not run this."""
import math
import struct
import zlib
from pathlib import Path

SIZE = 144
SAMPLES = 4  # per axis, for smooth edges


def in_leaf(x, y, cx, cy, length, width, angle):
    # An ellipse along `angle` whose one end sits at the stem (cx, cy).
    a = math.radians(angle)
    dx, dy = x - cx, y - cy
    u = dx * math.cos(a) + dy * math.sin(a) - length / 2
    v = -dx * math.sin(a) + dy * math.cos(a)
    return (u / (length / 2)) ** 2 + (v / (width / 2)) ** 2 <= 1


def covered(x, y):
    r = math.hypot(x - 72, y - 72)
    if 60 <= r <= 67:                                   # ring
        return True
    if abs(x - 72) <= 3.5 and 58 <= y <= 108:           # stem
        return True
    if 48 <= x <= 96 and 104 <= y <= 112:               # soil line
        return True
    if in_leaf(x, y, 72, 70, 40, 18, 210):              # left leaf, up and out
        return True
    return in_leaf(x, y, 72, 60, 44, 20, -30)           # right leaf


def main():
    rows = []
    for py in range(SIZE):
        row = bytearray([0])  # filter: none
        for px in range(SIZE):
            hits = sum(covered(px + (i + 0.5) / SAMPLES, py + (j + 0.5) / SAMPLES)
                       for i in range(SAMPLES) for j in range(SAMPLES))
            row += bytes([255, 255, 255, round(255 * hits / SAMPLES ** 2)])
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    out = Path(__file__).resolve().parent.parent / "assets" / "images" / "background-white.png"
    out.write_bytes(png)


if __name__ == "__main__":
    main()
