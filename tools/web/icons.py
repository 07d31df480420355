#!/usr/bin/env python3
"""The web app's icons: the school icon (an 8-bit RGBA PNG) at the sizes an installed web app
asks for, resampled with premultiplied alpha so the rounded corners stay clean.

usage: icons.py SOURCE.png OUTDIR SIZE...   (writes OUTDIR/icon-SIZE.png)
"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    at, idat, w = 8, b"", 0
    while at < len(data):
        n, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        if kind == b"IHDR":
            w, h, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour != 6 or interlace:
                sys.exit(f"{path}: want an 8-bit RGBA PNG without interlacing")
        elif kind == b"IDAT":
            idat += body
        at += 12 + n
    raw, stride, rows, prev = zlib.decompress(idat), w * 4, [], bytearray(w * 4)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b, c = prev[i], prev[i - 4] if i >= 4 else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, rows


def resize(w, h, rows, size):
    # Premultiplied pixels; each output pixel averages the source area it covers (bilinear
    # when growing).
    px = [[(r[4 * x] * r[4 * x + 3], r[4 * x + 1] * r[4 * x + 3], r[4 * x + 2] * r[4 * x + 3], r[4 * x + 3])
           for x in range(w)] for r in rows]
    out, scale = [], w / size
    for oy in range(size):
        line = bytearray()
        for ox in range(size):
            if scale >= 1:
                x0, x1 = int(ox * scale), max(int(ox * scale) + 1, int((ox + 1) * scale))
                y0, y1 = int(oy * scale), max(int(oy * scale) + 1, int((oy + 1) * scale))
                acc, n = [0, 0, 0, 0], (x1 - x0) * (y1 - y0)
                for y in range(y0, y1):
                    for x in range(x0, x1):
                        for k in range(4):
                            acc[k] += px[y][x][k]
                acc = [v / n for v in acc]
            else:
                fx, fy = max(0.0, (ox + 0.5) * scale - 0.5), max(0.0, (oy + 0.5) * scale - 0.5)
                x0, y0 = min(int(fx), w - 1), min(int(fy), h - 1)
                x1, y1, tx, ty = min(x0 + 1, w - 1), min(y0 + 1, h - 1), fx - int(fx), fy - int(fy)
                acc = [(px[y0][x0][k] * (1 - tx) + px[y0][x1][k] * tx) * (1 - ty) +
                       (px[y1][x0][k] * (1 - tx) + px[y1][x1][k] * tx) * ty for k in range(4)]
            a = acc[3]
            rgb = [round(acc[k] / a) if a else 0 for k in range(3)]
            line += bytes(min(255, v) for v in rgb) + bytes([min(255, round(a))])
        out.append(line)
    return out


def write_png(path, size, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    w, h, rows = read_png(sys.argv[1])
    for size in map(int, sys.argv[3:]):
        write_png(f"{sys.argv[2]}/icon-{size}.png", size, rows if size == w == h else resize(w, h, rows, size))


if __name__ == "__main__":
    main()
