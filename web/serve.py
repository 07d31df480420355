#!/usr/bin/env python3
"""Serves the web build on this machine only (127.0.0.1), the way a host for it should:
the files scripts/web.sh compressed beforehand (NAME.br, NAME.gz) with their Content-Encoding
when the browser takes it, names carrying a content hash cached for a year, everything else
(index.html, the service worker, the manifest) checked again on every visit, WebAssembly's own
type, and cross-origin isolation headers (the page can then use threads and precise timers
should a later build want them).

usage: serve.py DIR [--port N]   (port 0: any free one; the first line printed names the URL)
"""
import argparse
import functools
import http.server
import os
import re
import sys
import urllib.parse

# little-school-web.0123456789ab.wasm: the hash changes with the contents.
HASHED = re.compile(r"\.[0-9a-f]{12}\.[a-z0-9.]+$")
TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream",
         ".pack": "application/octet-stream", ".html": "text/html; charset=utf-8",
         ".webmanifest": "application/manifest+json", ".png": "image/png", ".json": "application/json"}
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        self.serve(body=True)

    def do_HEAD(self):
        self.serve(body=False)

    def serve(self, body):
        rel = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path).lstrip("/") or "index.html"
        root = os.path.realpath(self.directory)
        path = os.path.realpath(os.path.join(root, rel))
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        # Only files inside the served folder, and never the compressed copies by name.
        if not path.startswith(root + os.sep) or not os.path.isfile(path) or path.endswith((".br", ".gz")):
            self.send_error(404)
            return
        accepted = {e.split(";")[0].strip() for e in self.headers.get("Accept-Encoding", "").split(",")}
        send, encoding = path, None
        for name, suffix in ENCODINGS:
            if name in accepted and os.path.isfile(path + suffix):
                send, encoding = path + suffix, name
                break
        with open(send, "rb") as f:
            data = f.read()
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(path)[1], "application/octet-stream"))
        self.send_header("Content-Length", str(len(data)))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Vary", "Accept-Encoding")
        if HASHED.search(os.path.basename(path)):
            self.send_header("Cache-Control", "public, max-age=31536000, immutable")
        else:
            self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        if body:
            try:
                self.wfile.write(data)
            except (BrokenPipeError, ConnectionResetError):
                pass  # the page went away (a reload, a closed tab)

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cross-Origin-Resource-Policy", "same-origin")
        super().end_headers()

    def log_message(self, fmt, *args):
        if "-v" in sys.argv:
            super().log_message(fmt, *args)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dir")
    ap.add_argument("--port", type=int, default=8030)
    ap.add_argument("-v", action="store_true", help="log every request")
    a = ap.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", a.port), functools.partial(Handler, directory=a.dir))
    print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
