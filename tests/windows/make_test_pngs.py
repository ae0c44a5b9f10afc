#!/usr/bin/env python3
"""Writes PNG inputs of the kinds the two hosts' readers must agree on, with Python's zlib alone.

usage: make_test_pngs.py DIR   writes into DIR:
  interlaced_rgba8.png     203 x 117 RGBA, 8 bits, interlaced
  interlaced_rgb16.png     97 x 61 RGB, 16 bits, interlaced
  palette4_trns.png        150 x 90 palette, 4 bits, two entries with alpha
  grey16_alpha.png         120 x 80 grey and alpha, 16 bits
Every row uses filter 0; the pixel values are a fixed hash of x and y, so every file is the same.
"""
import os
import struct
import sys
import zlib

PASSES = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)


def pack(samples, depth):
    if depth == 16:
        return b''.join(struct.pack('>H', s) for s in samples)
    if depth == 8:
        return bytes(samples)
    out, bits, used = bytearray(), 0, 0
    for s in samples:
        bits = (bits << depth) | s
        used += depth
        if used == 8:
            out.append(bits)
            bits = used = 0
    if used:
        out.append(bits << (8 - used))
    return bytes(out)


def scanlines(pixel, width, height, depth, interlaced):
    rows = []
    if not interlaced:
        for y in range(height):
            rows.append(b'\0' + pack([s for x in range(width) for s in pixel(x, y)], depth))
        return b''.join(rows)
    for x0, y0, dx, dy in PASSES:
        if x0 >= width:
            continue
        for y in range(y0, height, dy):
            rows.append(b'\0' + pack([s for x in range(x0, width, dx) for s in pixel(x, y)], depth))
    return b''.join(rows)


def png(width, height, depth, colour, interlaced, pixel, extra=b''):
    header = struct.pack('>IIBBBBB', width, height, depth, colour, 0, 0, 1 if interlaced else 0)
    data = zlib.compress(scanlines(pixel, width, height, depth, interlaced), 6)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + extra + chunk(b'IDAT', data) + chunk(b'IEND', b''))


def h(x, y, k):
    v = (x * 73856093) ^ (y * 19349663) ^ (k * 83492791)
    v ^= v >> 13
    v = (v * 0x5BD1E995) & 0xFFFFFFFF
    return v ^ (v >> 15)


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    files = {
        'interlaced_rgba8.png': png(203, 117, 8, 6, True, lambda x, y: [h(x, y, c) & 0xFF for c in range(4)]),
        'interlaced_rgb16.png': png(97, 61, 16, 2, True, lambda x, y: [h(x, y, c) & 0xFFFF for c in range(3)]),
        'palette4_trns.png': png(150, 90, 4, 3, False, lambda x, y: [h(x, y, 0) % 13],
                                 chunk(b'PLTE', bytes((i * 19 + c * 70) & 0xFF for i in range(13) for c in range(3))) +
                                 chunk(b'tRNS', b'\x00\x80')),
        'grey16_alpha.png': png(120, 80, 16, 4, False, lambda x, y: [h(x, y, 0) & 0xFFFF, (x * 546) & 0xFFFF]),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)
    return 0


if __name__ == '__main__':
    sys.exit(main())
