#!/usr/bin/env bash
# The game for web browsers. Installs what the web build needs (Debian's emscripten, chromium
# for the tests, fonttools, vorbis-tools and brotli for the download; puppeteer-core from
# tests/web/package-lock.json), builds the libraries from Debian's sources once
# (scripts/web-deps.sh, cached outside the clone), builds the game with emcc and writes
# build/web/: index.html, the game's .js and .wasm, little-school.data (+ .data.js) with the
# scenes, the pictures and fonts cut down to the characters the game shows, the sounds as Ogg
# Vorbis in one pack, the web app manifest, its icons and the service worker; the big files
# carry their content hash in their names, and each file has a .br and a .gz copy
# (tools/web/package.py). Also builds build/web-cmake/app/little-school.js, the command-line
# program for node (tests compare its traces with the desktop program's).
#
#   scripts/web.sh            build
#   scripts/web.sh serve [PORT]   serve build/web on http://127.0.0.1:PORT/ (default 8030)
set -euo pipefail
. "$(dirname "$0")/errors.sh"
cd "$(dirname "$0")/.."
root="$(pwd)"

if [ "${1:-}" = "serve" ]; then
  exec python3 web/serve.py build/web --port "${2:-8030}"
fi

# chromium-sandbox: Chromium run by an ordinary user (not root) needs its sandbox helper.
PKGS=(emscripten node-acorn dpkg-dev fonttools chromium chromium-sandbox fonts-noto-color-emoji fonts-dejavu-core
      nlohmann-json3-dev cmake ninja-build vorbis-tools python3-brotli ca-certificates)
# npm fetches the tests' puppeteer-core. Debian's npm only when no working one is on PATH: a
# node installed from elsewhere brings its own, which Debian's package would conflict with.
npm --version >/dev/null 2>&1 || PKGS+=(npm)
"$(dirname "$0")/apt-install.sh" "${PKGS[@]}"
if [ ! -d tests/web/node_modules/puppeteer-core ] ||
   ! cmp -s tests/web/package-lock.json tests/web/node_modules/.package-lock.json; then
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
fi

start=$SECONDS
deps="$(scripts/web-deps.sh | tail -1)"
mkdir -p build
ln -sfn "$deps" build/web-deps
echo "web: libraries ready ($((SECONDS - start)) s)"

# The game: engine, game and program under emcc.
export NODE_PATH=/usr/share/nodejs
# Built for size: the code is most of the download.
if ! grep -qs "CMAKE_BUILD_TYPE:STRING=MinSizeRel" build/web-cmake/CMakeCache.txt; then
  cmake -S . -B build/web-cmake -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
    -DLS_WEB_DEPS="$root/build/web-deps" >/dev/null
fi
cmake --build build/web-cmake -j "$(nproc)"
echo "web: game built ($((SECONDS - start)) s)"

# The page and its data: pictures, scenes and fonts in the data package; the sounds go
# compressed beside it (the browser decodes them).
out=build/web
rm -rf "$out"
mkdir -p "$out"
cp build/web-cmake/little-school-web.js build/web-cmake/little-school-web.wasm "$out/"
fonts="$(mktemp -d)"
trap 'rm -rf "$fonts"' EXIT
python3 tools/web/subset_fonts.py --out "$fonts" scenes engine game app po
assets=()
for d in assets/*/; do
  d="${d%/}"
  [ "$d" = assets/sounds ] || assets+=("$d@/data/$d")
done
python3 /usr/share/emscripten/tools/file_packager.py "$out/little-school.data" \
  --js-output="$out/little-school.data.js" --no-heap-copy \
  --preload "scenes@/data/scenes" "${assets[@]}" "build/web-cmake/locale@/data/locale" \
  "$fonts/NotoColorEmoji.ttf@/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf" \
  "$fonts/DejaVuSans.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" \
  "$fonts/DejaVuSans-Bold.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf" 2>&1 |
  grep -v "FORCE_FILESYSTEM" || true
total="$(/usr/bin/python3 tools/web/package.py "$out" assets/sounds assets/pictures/icon.png)"
echo "web: build/web written in $((SECONDS - start)) s; download $((total / 1024)) KiB compressed"
