#!/usr/bin/env bash
# Takes a screenshot of every scene of scenes/catalogue.json from the headless mode, as
# docs/screens/<scene>.png: the scene loaded at once and given two seconds, then staged by
# scripts/screens/<scene>.txt when there is one (script commands: a door opened, children
# brought out of the panel), without ads, in English. Builds the program first when it is not built.
#   scripts/screenshots.sh [SCENE...]      (default: every scene of the catalogue)
set -euo pipefail
. "$(dirname "$0")/errors.sh"
cd "$(dirname "$0")/.."
bin=build/release/app/little-school
if [ ! -x "$bin" ]; then
  scripts/setup.sh
  scripts/build.sh release
fi
if [ $# -gt 0 ]; then
  scenes=("$@")
else
  mapfile -t scenes < <(grep -o '"name": *"[^"]*"' scenes/catalogue.json | sed 's/.*"\([^"]*\)"$/\1/')
fi
mkdir -p docs/screens
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# Each scene in a run of its own (a fresh store, the same seed), so that its picture does not
# depend on the scenes taken before it: one scene taken alone draws what a full run draws.
for s in "${scenes[@]}"; do
  {
    echo "pref RemoveAds 1        # no banners over the pictures"
    echo "wait 1"
    echo "wait 2"
    echo "load \"$s\""
    echo "wait 2"
    if [ -f "scripts/screens/$s.txt" ]; then cat "scripts/screens/$s.txt"; echo; fi
    echo "screenshot \"docs/screens/$s.png\""
  } > "$tmp/shots.txt"
  rm -f "$tmp/prefs.sqlite"*
  LC_ALL=C.UTF-8 SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy \
    "$bin" --headless --script "$tmp/shots.txt" --prefs "$tmp/prefs.sqlite" --trace "$tmp/trace.jsonl" >/dev/null 2>"$tmp/log" ||
    { echo "screenshots: the script for $s failed:" >&2; grep '"error"' "$tmp/trace.jsonl" >&2 || cat "$tmp/log" >&2; exit 1; }
  echo "docs/screens/$s.png"
done
