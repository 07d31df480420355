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


def icon(x, y):
    """The program's icon for the desktop menu: the school on its hill under a blue sky (256 x 256)."""
    n, r = 256, 48
    # a rounded square
    cx, cy = min(max(x, r), n - r), min(max(y, r), n - r)
    if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
        return None
    c = hexc("#8ecae6") if y < 150 else hexc("#bde0fe")
    if (x - 128) ** 2 + (y - 430) ** 2 < 240 ** 2:
        c = hexc("#80c46a")
    if 60 <= x <= 196 and 108 <= y <= 214:
        edge = x < 64 or x > 192 or y > 210
        c = hexc("#c98a43") if edge else hexc("#f6c56b")
        for wx in (76, 156):
            if wx <= x <= wx + 24 and 126 <= y <= 150:
                c = hexc("#a8dadc") if wx + 2 <= x <= wx + 22 and 128 <= y <= 148 else hexc("#ffffff")
        if 110 <= x <= 146 and 158 <= y <= 210:
            c = hexc("#5d4037") if 113 <= x <= 143 else hexc("#c98a43")
    # the roof: apex (128, 34), eaves at y 114 from x 44 to 212
    if 34 <= y <= 114:
        half = 84 * (y - 34) / 80
        if abs(x - 128) <= half:
            c = hexc("#9e2a2b") if abs(x - 128) > half - 5 or y > 110 else hexc("#d1495b")
    # the clock in the gable
    d = math.hypot(x - 128, y - 82)
    if d <= 19:
        c = hexc("#3d405b") if d > 16 else hexc("#ffffff")
        if (abs(x - 128) <= 1.5 and 70 <= y <= 82) or (abs(y - 82) <= 1.5 and 128 <= x <= 137):
            c = hexc("#3d405b")
    return c


def flask(liquid):
    """A conical laboratory flask, a third full of a coloured liquid (120 x 150)."""
    glass, edge, shine = hexc("#eef8fc", 0.55), hexc("#7aa7bd"), hexc("#ffffff", 0.8)
    wet, top = hexc(liquid), hexc(liquid, 1.0)
    top = tuple(min(1, c * 0.55 + 0.45) for c in top[:3]) + (1.0,)
    cx, neck_top, shoulder, bottom = 60, 8, 52, 144

    def half_width(y):
        if y < neck_top or y > bottom:
            return None
        if y < shoulder:
            return 17
        t = (y - shoulder) / (bottom - shoulder)
        w = 17 + (54 - 17) * min(1, t * 1.15)
        # a rounded foot
        if y > bottom - 10:
            w -= 10 - math.sqrt(max(0, 100 - (y - (bottom - 10)) ** 2))
        return w

    def shade(x, y):
        if neck_top - 6 <= y < neck_top + 2 and abs(x - cx) <= 22:
            return edge  # the lip
        w = half_width(y)
        if w is None or abs(x - cx) > w:
            return None
        if abs(x - cx) > w - 4 or y > bottom - 4:
            return edge
        if 98 <= y <= 102:
            return top  # the liquid's surface
        if y > 100:
            return wet
        if shoulder - 10 < y < 118 and -w + 9 < x - cx < -w + 15:
            return shine
        return glass

    return shade


def watering_can(x, y):
    """A watering can, its spout to the left so that a tilt to the left pours (160 x 120)."""
    body, dark, rose = hexc("#43a047"), hexc("#2e7d32"), hexc("#9ccc65")
    # the handle: a half ring over the body
    d = math.hypot(x - 102, y - 48)
    if y < 50 and 26 <= d <= 36:
        return dark
    # the body, a rounded box
    if 56 <= x <= 148 and 44 <= y <= 114:
        r = 10
        qx = min(x - 56, 148 - x)
        qy = min(y - 44, 114 - y)
        if qx < r and qy < r and math.hypot(r - qx, r - qy) > r:
            return None
        return dark if qx < 4 or qy < 4 else body
    # the spout: a band from the body up to the rose
    ax, ay, bx, by = 58, 96, 16, 46
    vx, vy = bx - ax, by - ay
    t = ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)
    if 0 <= t <= 1:
        px, py = ax + t * vx, ay + t * vy
        if math.hypot(x - px, y - py) <= 7 - 2 * t:
            return body
    # the rose at its end
    if math.hypot((x - 14) / 1.0, (y - 44) / 1.0) <= 11:
        return rose if math.hypot(x - 14, y - 44) <= 8 else dark
    return None


def cubicle_door(x, y):
    """A cubicle door in light grey, to be tinted: a panel, a handle and its latch (160 x 300)."""
    w, h, r = 160, 300, 14
    qx, qy = min(x, w - x), min(y, h - y)
    if qx < r and qy < r and math.hypot(r - qx, r - qy) > r:
        return None
    if qx < 5 or qy < 5:
        return hexc("#9aa5ab")
    if 20 <= qx and 22 <= qy and (qx < 24 or qy < 26):
        return hexc("#c4ccd0")  # the panel's inset
    if math.hypot(x - 128, y - 160) <= 11:
        return hexc("#5f6b70")  # the handle
    if 116 <= x <= 140 and 122 <= y <= 136:
        return hexc("#7cb342")  # the latch shows free
    return hexc("#e9edef")


def towel(x, y):
    """A coral hand towel hanging from its fold: the folded band on top, two white stripes near
    the hem, a little fringe (120 x 130)."""
    w, h, r = 120, 130, 10
    if y > h - 8:  # the fringe: short threads along the hem
        return hexc("#f7b7ae") if (int(x) // 4) % 2 == 0 and 6 <= x <= w - 6 else None
    qx, qy = min(x, w - x), min(y, h - 8 - y)
    if qx < r and qy < r and math.hypot(r - qx, r - qy) > r:
        return None
    if y < 20:
        return hexc("#e76f51")  # the fold over the rail
    if y < 23:
        return hexc("#c75a40")  # its shadow
    if 92 <= y < 98 or 103 <= y < 109:
        return hexc("#ffffff")
    return hexc("#f4978e")


FLASKS = {
    "flaskPurple": "#8e44ad",
    "flaskPink": "#ec5f9e",
    "flaskBlue": "#2f80ed",
    "flaskYellow": "#f2c94c",
    "flaskGreen": "#66bb6a",
}


def main():
    os.makedirs(OUT, exist_ok=True)
    write_png(os.path.join(OUT, "cone.png"), 120, 160, render(120, 160, cone))
    write_png(os.path.join(OUT, "icon.png"), 256, 256, render(256, 256, icon))
    for name, colour in FLASKS.items():
        write_png(os.path.join(OUT, name + ".png"), 120, 150, render(120, 150, flask(colour)))
    write_png(os.path.join(OUT, "wateringCan.png"), 160, 120, render(160, 120, watering_can))
    write_png(os.path.join(OUT, "cubicleDoor.png"), 160, 300, render(160, 300, cubicle_door))
    write_png(os.path.join(OUT, "towel.png"), 120, 130, render(120, 130, towel))


if __name__ == "__main__":
    main()
