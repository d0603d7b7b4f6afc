#!/usr/bin/env python3
"""Draws the product icon and writes it as a Windows icon file.

The picture is described once, below, in shapes on a square of side 1: a teal disc in a
navy ring, a yellow diamond above a white card. Each image is drawn from that description
at its own size (16, 24, 32, 48 and 256 pixels, 32-bit colour with alpha), with a
sub-pixel grid for smooth edges, so that small images stay sharp rather than being shrunk
from a large one. Every image is stored as PNG inside the icon file (Windows reads PNG
images at every size since Vista), which keeps the programs small. The output depends on
nothing but this file.

Usage: make-icon.py <output.ico>     (the repository keeps the result as resources/product.ico)
"""
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 256)
PNG_FROM = 16  # images of this size and larger are stored as PNG: every one, which keeps the programs small

NAVY = (0, 0, 128)
TEAL = (0, 128, 128)
YELLOW = (255, 255, 0)
OLIVE = (128, 128, 0)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)


def layers(size):
    """The shapes from bottom to top: (colour, test of a point in the unit square).
    Lines are at least one pixel wide, and the card's edges lie on pixel edges, so that the
    small images stay sharp."""
    px = 1.0 / size

    def snap(v):
        return round(v * size) / size

    def disc(cx, cy, r):
        return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r

    def diamond(cx, cy, r):
        return lambda x, y: abs(x - cx) + abs(y - cy) <= r

    def box(left, top, right, bottom):
        return lambda x, y: left <= x <= right and top <= y <= bottom

    ring = max(0.07, px)
    line = snap(max(0.035, px))
    left, top, right, bottom = snap(0.24), snap(0.45), snap(0.76), snap(0.74)
    shapes = [(NAVY, disc(0.5, 0.5, 0.48)), (TEAL, disc(0.5, 0.5, 0.48 - ring))]
    if size >= 32:  # an edge to the diamond where it has room for one
        shapes.append((OLIVE, diamond(0.5, 0.29, 0.15)))
    shapes += [
        (YELLOW, diamond(0.5, 0.29, 0.15 - (line * 1.4 if size >= 32 else 0))),
        (BLACK, box(left, top, right, bottom)),
        (WHITE, box(left + line, top + line, right - line, bottom - line)),
    ]
    return shapes


def draw(size):
    """RGBA rows, top to bottom, 4 bytes a pixel."""
    grid = 4 if size >= 128 else 8
    shapes = layers(size)
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0
            for sy in range(grid):
                y = (py + (sy + 0.5) / grid) / size
                for sx in range(grid):
                    x = (px + (sx + 0.5) / grid) / size
                    colour = None
                    for c, inside in shapes:
                        if inside(x, y):
                            colour = c
                    if colour is not None:
                        r += colour[0]
                        g += colour[1]
                        b += colour[2]
                        a += 1
            if a:
                # Colour of the covered part; alpha for the share of it.
                row += bytes((round(r / a), round(g / a), round(b / a), round(255 * a / (grid * grid))))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\0" + row for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8 bits, RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def bitmap(size, rows):
    """A device-independent bitmap as icons hold it: twice the height (colour and mask),
    rows bottom to top, BGRA, then a 1-bit mask that is set where the image is clear."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    mask = bytearray()
    stride = (size + 31) // 32 * 4
    for row in reversed(rows):
        bits = bytearray(stride)
        for x in range(size):
            red, green, blue, alpha = row[4 * x:4 * x + 4]
            colour += bytes((blue, green, red, alpha))
            if alpha == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(colour) + bytes(mask)


def icon_file():
    images = []
    for size in SIZES:
        rows = draw(size)
        images.append((size, png(size, rows) if size >= PNG_FROM else bitmap(size, rows)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        side = size if size < 256 else 0  # 0 stands for 256
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "wb") as f:
        f.write(icon_file())


if __name__ == "__main__":
    main()
