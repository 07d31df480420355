#!/usr/bin/env bash
# clang-tidy with the checks of .clang-tidy over the game, the engine and the program, from
# the release build's compile commands (scripts/build.sh release makes them). Any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/release/compile_commands.json ] || scripts/build.sh release
run-clang-tidy -p build/release -j "$(nproc)" -quiet "$PWD/(engine|game|app)/"
