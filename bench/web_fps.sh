#!/usr/bin/env bash
# The browser build's frame rate in headless Chromium with everything on two cores
# (taskset -c 0,1): the menu, the school front and the corridor, each after it has settled,
# from the frames the game drew in that time.
#   bench/web_fps.sh [SECONDS]     (after scripts/web.sh; SECONDS a room, default 5;
#                                   LS_WEB_DIR=DIR measures another build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/web/index.html ] || { echo "web_fps: build/web is missing (run scripts/web.sh)"; exit 1; }
[ -d tests/web/node_modules ] || { echo "web_fps: tests/web/node_modules is missing (run scripts/web.sh)"; exit 1; }
exec taskset -c 0,1 node bench/web_fps.mjs "${1:-5}"
