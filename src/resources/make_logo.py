#!/usr/bin/env python3
"""Draws the Ondalure application logo (app_logo.png): a rounded tile in the window's
blue-teal gradient with a cyan sound wave running through a ring. Standard library only.

    python3 make_logo.py app_logo.png
"""
import math
import struct
import sys
import zlib

SIZE = 512
TOP, BOTTOM = (0x2C, 0x61, 0x75), (0x73, 0x92, 0xA0)
ACCENT, LIGHT = (0x7F, 0xDC, 0xEF), (0xF4, 0xF9, 0xFB)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def coverage(distance):
    """Anti-aliased coverage of a pixel whose centre lies `distance` px inside an edge."""
    return max(0.0, min(1.0, distance + 0.5))


def tile_inside(x, y, radius=96.0, margin=16.0):
    lo, hi = margin + radius, SIZE - margin - radius
    dx = max(lo - x, 0.0, x - hi)
    dy = max(lo - y, 0.0, y - hi)
    return radius - math.hypot(dx, dy)


def wave_y(x):
    t = (x - 96.0) / 320.0
    envelope = math.sin(math.pi * max(0.0, min(1.0, t)))
    return SIZE / 2 + 70.0 * envelope * math.sin(t * 5.0 * math.pi)


def pixel(x, y):
    cx, cy = x + 0.5, y + 0.5
    base = mix(TOP, BOTTOM, cy / SIZE)
    colour, alpha = base, coverage(tile_inside(cx, cy))

    ring = abs(math.hypot(cx - SIZE / 2, cy - SIZE / 2) - 170.0)
    colour = mix(colour, LIGHT, 0.85 * coverage(9.0 - ring))

    if 96.0 <= cx <= 416.0:
        # Distance to the wave measured along the normal of its local slope.
        slope = (wave_y(cx + 0.5) - wave_y(cx - 0.5))
        dist = abs(cy - wave_y(cx)) / math.sqrt(1.0 + slope * slope)
        colour = mix(colour, ACCENT, coverage(11.0 - dist))

    return tuple(int(round(c)) for c in colour) + (int(round(255 * alpha)),)


def write_png(path):
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)
        for x in range(SIZE):
            rows.extend(pixel(x, y))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
        f.write(chunk(b"IEND", b""))


if __name__ == "__main__":
    write_png(sys.argv[1] if len(sys.argv) > 1 else "app_logo.png")
