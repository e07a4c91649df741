#!/usr/bin/env python3
"""Draws ZarvoPaker's pictures into src/app/icons/ as PNG files.

The pictures are a few filled and outlined polygons on a 16-unit grid, so one
drawing serves every size: the toolbar's pack and unpack pictures at 16x16 and
at 32x32 (for screens scaled by 2), and the program's icon from 16 to 256
pixels. Rerun after changing a shape; the PNG
files are committed, so a build never needs Python.
"""
import os
import struct
import sys
import zlib

BOX_FRONT = "#c98f4b"
BOX_LID = "#e3b673"
BOX_TAPE = "#a8743a"
EDGE = "#5b3a16"

# Each shape: (points on the 16-unit grid, fill colour, outline colour or None).
BOX = [
    ([(1, 5), (15, 5), (14, 8), (2, 8)], BOX_LID, EDGE),
    ([(2, 8), (14, 8), (14, 15), (2, 15)], BOX_FRONT, EDGE),
    ([(7, 8), (9, 8), (9, 15), (7, 15)], BOX_TAPE, None),
]

# Pack: a green arrow going down into the box.
PACK = BOX + [
    ([(6, 0), (10, 0), (10, 4), (13, 4), (8, 9), (3, 4), (6, 4)], "#2f9e44", "#1b5e28"),
]

# Unpack: a blue arrow rising out of the box.
UNPACK = BOX + [
    ([(8, 0), (13, 5), (10, 5), (10, 9), (6, 9), (6, 5), (3, 5)], "#2b6fd0", "#173d73"),
]

# The program: a parcel with a red Z on its front.
Z_RED, Z_EDGE = "#c92a2a", "#6b1010"
PROGRAM = [
    ([(1, 3), (15, 3), (14, 6), (2, 6)], BOX_LID, EDGE),
    ([(2, 6), (14, 6), (14, 15), (2, 15)], BOX_FRONT, EDGE),
    ([(4, 7.5), (12, 7.5), (12, 9.2), (7, 12.3), (12, 12.3), (12, 14), (4, 14),
      (4, 12.3), (9, 9.2), (4, 9.2)], Z_RED, Z_EDGE),
]


def rgb(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


def inside(px, py, pts):
    hit = False
    j = len(pts) - 1
    for i, (xi, yi) in enumerate(pts):
        xj, yj = pts[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def near_edge(px, py, pts, half):
    for i, (ax, ay) in enumerate(pts):
        bx, by = pts[(i + 1) % len(pts)]
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
        if (px - ax - t * dx) ** 2 + (py - ay - t * dy) ** 2 <= half * half:
            return True
    return False


def render(shapes, size, samples=4):
    unit = size / 16.0
    # Outlines are one pixel wide at 16 pixels and grow slowly above that.
    half = max(0.5, size / 32.0) / unit / 2
    pixels = bytearray()
    for y in range(size):
        pixels.append(0)  # PNG filter type: none
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    px = (x + (sx + 0.5) / samples) / unit
                    py = (y + (sy + 0.5) / samples) / unit
                    colour = None
                    for pts, fill, edge in shapes:
                        if inside(px, py, pts):
                            colour = fill
                            if edge and near_edge(px, py, pts, half):
                                colour = edge
                        elif edge and near_edge(px, py, pts, half):
                            colour = edge
                    if colour:
                        r, g, b = rgb(colour)
                        acc[0] += r
                        acc[1] += g
                        acc[2] += b
                        acc[3] += 1
            n = samples * samples
            if acc[3]:
                pixels += bytes((round(acc[0] / acc[3]), round(acc[1] / acc[3]),
                                 round(acc[2] / acc[3]), round(255 * acc[3] / n)))
            else:
                pixels += b"\0\0\0\0"
    return bytes(pixels)


def write_png(path, size, data):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(data, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "app", "icons")
    os.makedirs(out, exist_ok=True)
    jobs = [("pack.png", PACK, 16), ("unpack.png", UNPACK, 16),
            ("pack-32.png", PACK, 32), ("unpack-32.png", UNPACK, 32)]
    jobs += [("zarvopaker-%d.png" % s, PROGRAM, s) for s in (16, 32, 48, 64, 128, 256)]
    for name, shapes, size in jobs:
        write_png(os.path.join(out, name), size, render(shapes, size))
        print(name, file=sys.stderr)


if __name__ == "__main__":
    main()
