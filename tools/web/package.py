#!/usr/bin/env python3
"""Finishes build/web for scripts/web.sh: the sounds compressed (Ogg Vorbis, which browsers
decode themselves) into one pack, every big file renamed after its contents' hash (a host
may then cache it for good), index.html and the service worker told those names, the web
app manifest and its icons, and a brotli and a gzip copy of each file for web/serve.py.

usage: package.py OUT SOUNDS_DIR ICON   (OUT holds the game's .js/.wasm and the data package)
Prints the download size (the smaller compressed copy of each file a first visit fetches).
"""
import gzip
import hashlib
import json
import os
import subprocess
import sys
import tempfile
import wave

import brotli

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
ICON_SIZES = (48, 72, 96, 144, 192, 256, 512)
THEME = "#8fd6ff"  # the sky of the menu


def encode_sounds(src, tmp):
    """Each WAV as Ogg Vorbis; returns [(name, ogg bytes, samples)] sorted by name."""
    out = []
    for f in sorted(os.listdir(src)):
        if not f.endswith(".wav"):
            continue
        path = os.path.join(src, f)
        with wave.open(path) as w:
            if w.getframerate() != 44100 or w.getnchannels() != 1:
                sys.exit(f"{path}: want mono at 44100 Hz (the game's own rate) for the web build")
            samples = w.getnframes()
        ogg = os.path.join(tmp, f[:-4] + ".ogg")
        subprocess.run(["oggenc", "-Q", "-q", "2", "-o", ogg, path], check=True)
        out.append((f[:-4], open(ogg, "rb").read(), samples))
    return out


def hashed(out, name):
    """Renames OUT/name to name.<hash>.ext; returns {url, size}."""
    data = open(os.path.join(out, name), "rb").read()
    stem, ext = name.split(".", 1)
    new = f"{stem}.{hashlib.sha256(data).hexdigest()[:12]}.{ext}"
    os.replace(os.path.join(out, name), os.path.join(out, new))
    return {"url": new, "size": len(data)}


def main():
    out, sounds_dir, icon = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as tmp:
        sounds = encode_sounds(sounds_dir, tmp)
    pack, index, at = bytearray(), [], 0
    for name, ogg, samples in sounds:
        index.append([name, at, len(ogg), samples])
        pack += ogg
        at += len(ogg)
    with open(os.path.join(out, "little-school.sounds.pack"), "wb") as f:
        f.write(pack)

    files = {
        "js": hashed(out, "little-school-web.js"),
        "wasm": hashed(out, "little-school-web.wasm"),
        "data": hashed(out, "little-school.data"),
        "datajs": hashed(out, "little-school.data.js"),
        "sounds": hashed(out, "little-school.sounds.pack"),
    }
    build = {"files": files, "sounds": index}
    html = open(os.path.join(ROOT, "web/index.html"), encoding="utf-8").read()
    if "/*LS_BUILD*/ null" not in html:
        sys.exit("web/index.html: no /*LS_BUILD*/ null to fill in")
    html = html.replace("/*LS_BUILD*/ null", json.dumps(build, separators=(",", ":")))
    with open(os.path.join(out, "index.html"), "w", encoding="utf-8") as f:
        f.write(html)

    subprocess.run([sys.executable, os.path.join(HERE, "icons.py"), icon, out, *map(str, ICON_SIZES)], check=True)
    icons = [{"src": f"icon-{s}.png", "sizes": f"{s}x{s}", "type": "image/png", "purpose": "any"} for s in ICON_SIZES]
    manifest = {
        "name": "Little School", "short_name": "Little School", "id": "./", "start_url": "./", "scope": "./",
        "display": "fullscreen", "orientation": "landscape", "theme_color": THEME, "background_color": THEME,
        "icons": icons,
    }
    with open(os.path.join(out, "manifest.webmanifest"), "w", encoding="utf-8") as f:
        json.dump(manifest, f, indent=1)

    # The service worker keeps everything; its version changes with any file, so a new build
    # replaces the old one.
    kept = ["index.html", "manifest.webmanifest"] + [i["src"] for i in icons] + [f["url"] for f in files.values()]
    version = hashlib.sha256("".join(sorted(kept)).encode() + html.encode()).hexdigest()[:12]
    sw = open(os.path.join(ROOT, "web/sw.js"), encoding="utf-8").read()
    marker = "/*LS_SW_BUILD*/ { version: 'dev', files: [] }"
    if marker not in sw:
        sys.exit("web/sw.js: no build marker to fill in")
    sw = sw.replace(marker, json.dumps({"version": version, "files": kept}))
    with open(os.path.join(out, "sw.js"), "w", encoding="utf-8") as f:
        f.write(sw)

    # A first visit fetches the page, its five files and (for the install prompt) the
    # manifest and a few icons; count them all.
    download = 0
    for name in sorted(os.listdir(out)):
        path = os.path.join(out, name)
        if name.endswith((".br", ".gz")) or not os.path.isfile(path):
            continue
        data = open(path, "rb").read()
        small = [len(data)]
        if not name.endswith(".png"):  # already compressed
            br, gz = brotli.compress(data, quality=11), gzip.compress(data, 9, mtime=0)
            open(path + ".br", "wb").write(br)
            open(path + ".gz", "wb").write(gz)
            small += [len(br), len(gz)]
        download += min(small)
    print(download)


if __name__ == "__main__":
    main()
