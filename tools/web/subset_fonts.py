#!/usr/bin/env python3
"""Cuts the fonts of the web build down to the characters the game can show.

The colour emoji font is 11 MB, most of the web download; the scenes use a few dozen of its
pictures. The characters are gathered from the scene files (every string, so sprite
references such as "emoji:🍎" and texts alike) and from the string literals of the code
(the ads, the consent form, the toasts draw emoji and texts of their own) and from the
translations (po/*.po), so the subset stays right as scenes and languages change. The text fonts keep Latin, punctuation and those characters.

usage: subset_fonts.py --out DIR SOURCE_DIR...
"""
import argparse
import json
import pathlib
import re
import subprocess
import sys

EMOJI = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
TEXT = ["/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"]
# Whatever else a text may hold: Latin, general punctuation, currency, arrows, shapes.
TEXT_RANGES = "U+0020-024F,U+2000-206F,U+20A0-20CF,U+2190-21FF,U+25A0-25FF"


def strings_of(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for k, v in value.items():
            yield k
            yield from strings_of(v)
    elif isinstance(value, list):
        for v in value:
            yield from strings_of(v)


LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def decode_literal(body):
    """A C++ string literal's bytes (\\x escapes included) as text."""
    out = bytearray()
    i = 0
    raw = body.encode("utf-8")
    while i < len(raw):
        c = raw[i]
        if c == 0x5C and i + 1 < len(raw):  # backslash
            n = raw[i + 1]
            if n == ord("x"):
                m = re.match(rb"[0-9A-Fa-f]{1,2}", raw[i + 2:])
                if m:
                    out.append(int(m.group(0), 16))
                    i += 2 + len(m.group(0))
                    continue
            out.append(n)
            i += 2
            continue
        out.append(c)
        i += 1
    return out.decode("utf-8", errors="ignore")


def characters(dirs):
    chars = set()
    for d in dirs:
        for path in sorted(pathlib.Path(d).rglob("*")):
            if path.suffix == ".json":
                try:
                    data = json.loads(path.read_text(encoding="utf-8"))
                except (ValueError, UnicodeDecodeError) as e:
                    sys.exit(f"subset_fonts: {path}: {e}")
                for s in strings_of(data):
                    chars.update(s)
            elif path.suffix in (".po", ".pot"):
                for line in path.read_text(encoding="utf-8").splitlines():
                    for m in LITERAL.finditer(line):
                        chars.update(decode_literal(m.group(1)))
            elif path.suffix in (".cpp", ".h"):
                for m in LITERAL.finditer(path.read_text(encoding="utf-8", errors="ignore")):
                    chars.update(decode_literal(m.group(1)))
    return {c for c in chars if ord(c) >= 0x80}


def subset(font, unicodes, out):
    subprocess.run(["/usr/bin/pyftsubset", font, f"--unicodes={unicodes}", f"--output-file={out}",
                    "--layout-features=*", "--no-hinting" if font == EMOJI else "--hinting",
                    "--name-IDs=*", "--notdef-outline"], check=True, stderr=subprocess.DEVNULL)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("dirs", nargs="+")
    a = ap.parse_args()
    out = pathlib.Path(a.out)
    out.mkdir(parents=True, exist_ok=True)
    used = ",".join(f"U+{ord(c):04X}" for c in sorted(characters(a.dirs)))
    # An emoji sequence (a joined family, a skin tone) brings every part of it along.
    subset(EMOJI, used or "U+1F600", out / pathlib.Path(EMOJI).name)
    for f in TEXT:
        subset(f, TEXT_RANGES + ("," + used if used else ""), out / pathlib.Path(f).name)


if __name__ == "__main__":
    main()
