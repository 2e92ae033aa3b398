#!/usr/bin/env python3
"""Draws the Data Exchange department's picture (dataexchange.png): a rounded square with two arrows,
one pointing out and one pointing in, in the size and manner of the other department pictures.

Uses only the standard library: the pixels are computed and written as an indexed-colour PNG.
Run from this folder: python3 make_dataexchange.py
"""
import struct
import zlib

SIZE = 96
RADIUS = 14
BACK = (46, 111, 130, 255)
FORE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


def inside_rounded_square(x, y):
    cx = min(max(x, RADIUS), SIZE - 1 - RADIUS)
    cy = min(max(y, RADIUS), SIZE - 1 - RADIUS)
    return (x - cx) ** 2 + (y - cy) ** 2 <= RADIUS ** 2


def on_arrow(x, y, top, rightwards):
    """A horizontal arrow whose shaft is 8 pixels high starting at row top."""
    shaft_left, shaft_right = 22, 62
    head_left, head_right = 58, 76
    if not rightwards:  # mirrored
        x = SIZE - 1 - x
    mid = top + 4
    if shaft_left <= x <= shaft_right and top <= y < top + 8:
        return True
    # The head: a triangle from head_left (12 above and below the middle) to its point at head_right.
    if head_left <= x <= head_right:
        half = 12 * (head_right - x) / (head_right - head_left)
        return abs(y + 0.5 - mid) <= half
    return False


def pixel(x, y):
    if not inside_rounded_square(x, y):
        return CLEAR
    if on_arrow(x, y, 26, True) or on_arrow(x, y, 62, False):
        return FORE
    return BACK


def png(width, height, rows):
    """An indexed-colour PNG: the picture has few colours, and a palette image decodes several
    times faster than an RGBA one of the same pixels."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    palette = list(dict.fromkeys(p for row in rows for p in row))
    index = {p: i for i, p in enumerate(palette)}
    raw = b"".join(b"\x00" + bytes(index[p] for p in row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
            + chunk(b"PLTE", bytes(v for p in palette for v in p[:3]))
            + chunk(b"tRNS", bytes(p[3] for p in palette))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    with open("dataexchange.png", "wb") as f:
        f.write(png(SIZE, SIZE, rows))
