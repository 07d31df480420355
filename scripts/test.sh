#!/usr/bin/env bash
# Sets up, builds and runs every test, plus the scene checker.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release
build/release/app/little-school --check scenes
ctest --preset release -j "$(nproc)" --timeout 300
