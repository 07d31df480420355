#!/usr/bin/env python3
"""Draws the few pictures that neither an emoji nor a plain shape can give, and writes them to
assets/pictures/ as PNG. Pure Python: every run gives the same bytes.

    tools/pictures/make_pictures.py
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "pictures")
SS = 4  # samples per pixel side, for smooth edges


def write_png(path, w, h, pixels):
    """pixels: rows of (r, g, b, a) tuples, 0..255."""
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def render(w, h, shade):
    """shade(x, y) -> (r, g, b, a) in 0..1 or None, in pixel units; averaged over SS x SS samples."""
    rows = []
    for py in range(h):
        row = []
        for px in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    c = shade(px + (sx + 0.5) / SS, py + (sy + 0.5) / SS)
                    if c:
                        a = c[3]
                        acc[0] += c[0] * a
                        acc[1] += c[1] * a
                        acc[2] += c[2] * a
                        acc[3] += a
            n = SS * SS
            a = acc[3] / n
            if a <= 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(round(min(1, v / acc[3]) * 255) for v in acc[:3]) + (round(a * 255),))
        rows.append(row)
    return rows


def hexc(s, a=1.0):
    return (int(s[1:3], 16) / 255, int(s[3:5], 16) / 255, int(s[5:7], 16) / 255, a)


def cone(x, y):
    """A waffle cone, point down, with a rolled rim on top (120 x 160)."""
    w, h = 120, 160
    cx = w / 2
    rim_top, rim_bottom = 6, 30
    if rim_top <= y <= rim_bottom:
        # the rim: a rounded band a little wider than the cone's mouth
        half = 54 - 3 * (1 - math.sin(math.pi * (y - rim_top) / (rim_bottom - rim_top)))
        if abs(x - cx) <= half:
            edge = abs(x - cx) > half - 3 or y < rim_top + 3 or y > rim_bottom - 3
            return hexc("#b8732e") if edge else hexc("#e8a85a")
        return None
    if rim_bottom < y <= h - 4:
        t = (y - rim_bottom) / (h - 4 - rim_bottom)
        half = 48 * (1 - t) + 3 * t
        d = abs(x - cx)
        if d > half:
            return None
        if d > half - 3:
            return hexc("#b8732e")
        # criss-cross waffle lines
        u, v = (x + y) / 17.0, (x - y) / 17.0
        line = min(abs(u - round(u)), abs(v - round(v))) < 0.09
        return hexc("#c98a43") if line else hexc("#f0b96b")
    return None


def main():
    os.makedirs(OUT, exist_ok=True)
    write_png(os.path.join(OUT, "cone.png"), 120, 160, render(120, 160, cone))


if __name__ == "__main__":
    main()
