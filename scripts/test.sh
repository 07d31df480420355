#!/usr/bin/env bash
# Sets up, builds and runs every test, plus the scene checker, then the browser build's tests
# (the web build under node and in headless Chromium; LS_SKIP_WEB=1 leaves them out).
set -euo pipefail
. "$(dirname "$0")/errors.sh"
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release
build/release/app/little-school --check scenes
ctest --preset release -j "$(nproc)" --timeout 300
if [ "${LS_SKIP_WEB:-0}" != 1 ]; then scripts/ci-web.sh; fi
