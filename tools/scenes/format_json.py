#!/usr/bin/env python3
"""Rewrites scene files in one readable layout: anything short stays on one line, and every
number is written as the shortest decimal that reads back as the same single-precision value
(the loader reads numbers as floats), so sums like 0.7 * 1.5 show as 1.05, not 1.0499999999999998.

    tools/scenes/format_json.py scenes/*.json scenes/templates/*.json
    tools/scenes/format_json.py --check FILE...   (changes nothing; lists the files it would
                                                   change and fails if there are any)
"""
import json
import struct
import sys


def as_float32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def short(x):
    """The shortest text of x that a float reads back the same; whole values keep one decimal."""
    target = as_float32(x)
    for digits in range(1, 18):
        text = "%.*g" % (digits, x)
        if as_float32(float(text)) == target:
            break
    value = float(text)
    return value


def rounded(value):
    if isinstance(value, bool) or isinstance(value, int):
        return value
    if isinstance(value, float):
        return short(value)
    if isinstance(value, list):
        return [rounded(v) for v in value]
    if isinstance(value, dict):
        return {k: rounded(v) for k, v in value.items()}
    return value


def fmt(value, indent=0, width=110):
    flat = json.dumps(value, ensure_ascii=False)
    if len(flat) + indent <= width or not isinstance(value, (dict, list)) or not value:
        return flat
    pad = " " * (indent + 2)
    if isinstance(value, list):
        items = [pad + fmt(v, indent + 2, width) for v in value]
        return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"
    items = [pad + json.dumps(k, ensure_ascii=False) + ": " + fmt(v, indent + 2, width)
             for k, v in value.items()]
    return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"


def main(args):
    check = args[:1] == ["--check"]
    paths = args[1:] if check else args
    unformatted = []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        try:
            data = json.loads(text)
        except json.JSONDecodeError as e:
            print(f"{path}: line {e.lineno}, column {e.colno}: {e.msg}", file=sys.stderr)
            return 1
        laid = fmt(rounded(data)) + "\n"
        if text == laid:
            continue
        if check:
            unformatted.append(path)
        else:
            with open(path, "w", encoding="utf-8") as f:
                f.write(laid)
    for path in unformatted:
        print(f"{path}: not in the scene layout (tools/scenes/format_json.py {path})", file=sys.stderr)
    return 1 if unformatted else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
