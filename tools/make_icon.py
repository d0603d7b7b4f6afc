#!/usr/bin/env python3
"""Draws the product icon (32 x 32 and 16 x 16, 16 colours) and writes it as an .ico file.
Usage: python3 tools/make_icon.py resources/product.ico
"""
import struct
import sys

# The 16 colours of the standard VGA palette (B, G, R, 0).
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
           (255, 0, 255), (0, 255, 255), (255, 255, 255)]  # as R, G, B
BLACK, TEAL, WHITE, YELLOW, NAVY, GREY = 0, 6, 15, 11, 4, 8


def draw(size):
    """A teal disc with a white open box and a yellow star: the product's mark."""
    pixels = [[None] * size for _ in range(size)]  # None = transparent
    c = (size - 1) / 2.0
    r = size / 2.0 - 0.5
    for y in range(size):
        for x in range(size):
            d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
            if d <= r:
                pixels[y][x] = NAVY if d > r - max(1, size // 16) else TEAL
    # a white box in the lower middle
    s = size / 32.0
    for y in range(int(14 * s), int(25 * s)):
        for x in range(int(8 * s), int(24 * s)):
            edge = y in (int(14 * s), int(25 * s) - 1) or x in (int(8 * s), int(24 * s) - 1)
            pixels[y][x] = BLACK if edge else WHITE
    # a yellow star above it
    for y in range(int(5 * s), int(13 * s)):
        for x in range(int(12 * s), int(20 * s)):
            dx, dy = abs(x - 15.5 * s), abs(y - 8.5 * s)
            if dx + dy <= 4 * s or (dx <= 0.8 * s) or (dy <= 0.8 * s and dx <= 4 * s):
                pixels[y][x] = YELLOW
    return pixels


def image(size):
    pixels = draw(size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b''.join(struct.pack('BBBB', b, g, r, 0) for (r, g, b) in PALETTE)
    xor_row = ((size * 4 + 31) // 32) * 4
    and_row = ((size + 31) // 32) * 4
    xor = bytearray()
    mask = bytearray()
    for y in reversed(range(size)):
        row = bytearray(xor_row)
        mrow = bytearray(and_row)
        for x in range(size):
            p = pixels[y][x]
            v = 0 if p is None else p
            row[x // 2] |= v << (4 if x % 2 == 0 else 0)
            if p is None:
                mrow[x // 8] |= 0x80 >> (x % 8)
        xor += row
        mask += mrow
    return header + palette + bytes(xor) + bytes(mask)


def main(path):
    images = [image(32), image(16)]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip((32, 16), images):
        out += struct.pack('<BBBBHHII', size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    out += b''.join(images)
    with open(path, 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main(sys.argv[1])
