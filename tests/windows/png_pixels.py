#!/usr/bin/env python3
"""Compares the pixels of PNG files (8-bit RGB or RGBA, not interlaced), whatever their compression.

usage: png_pixels.py A.png B.png   exit 0 when both hold the same size and the same RGBA pixels
"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError(f'{path}: not a PNG file')
    at, idat = 8, b''
    width = height = depth = colour = interlace = None
    while at < len(data):
        (length,) = struct.unpack('>I', data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        at += 12 + length
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace != 0:
        raise ValueError(f'{path}: only 8-bit RGB/RGBA pictures without interlace are compared')
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(stride):
            a = row[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + a) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + b) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        if channels == 3:
            rgba = bytearray()
            for x in range(width):
                rgba += row[3 * x:3 * x + 3] + b'\xff'
            rows.append(bytes(rgba))
        else:
            rows.append(bytes(row))
        previous = row
    return width, height, b''.join(rows)


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    a, b = read_png(sys.argv[1]), read_png(sys.argv[2])
    if a[:2] != b[:2]:
        print(f'sizes differ: {a[0]} x {a[1]} and {b[0]} x {b[1]}')
        return 1
    if a[2] != b[2]:
        first = next(i for i in range(len(a[2])) if a[2][i] != b[2][i]) // 4
        print(f'pixels differ, first at x {first % a[0]}, y {first // a[0]}')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
