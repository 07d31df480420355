#!/usr/bin/env bash
# Installs the game for this user: builds the release program and `cmake --install`s it under
# PREFIX (default ~/.local): the program, its scenes, pictures and sounds, and the desktop's
# menu entry and icon. The entry starts the installed program: no setup or build at launch.
#   scripts/install.sh [PREFIX]
set -euo pipefail
. "$(dirname "$0")/errors.sh"
cd "$(dirname "$0")/.."
prefix="${1:-$HOME/.local}"
scripts/build.sh release
cmake --install build/release --prefix "$prefix" >/dev/null
data="$prefix/share"
if command -v update-desktop-database >/dev/null 2>&1; then update-desktop-database "$data/applications" >/dev/null 2>&1 || true; fi
if command -v gtk-update-icon-cache >/dev/null 2>&1; then gtk-update-icon-cache -q -t "$data/icons/hicolor" >/dev/null 2>&1 || true; fi
echo "little-school: installed $prefix/bin/little-school, menu entry $data/applications/little-school.desktop"
