#!/usr/bin/env bash
# Peak memory of the headless game over many room switches against one visit of every room:
# each scene of the catalogue loaded, played half a second and drawn (a screenshot), once and
# then ROUNDS times over (200 switches by default). Prints both peaks and their ratio.
#   bench/memory_switches.sh [SWITCHES] [BINARY]
# LS_MEM_FLAGS=--perf draws every frame, so the rooms ahead of each one are built and their
# pictures made as in play.
set -euo pipefail
cd "$(dirname "$0")/.."
switches="${1:-200}"
bin="${2:-build/release/app/little-school}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mapfile -t scenes < <(grep -o '"name": *"[^"]*"' scenes/catalogue.json | sed 's/.*"\([^"]*\)"$/\1/')
visit() {  # rounds -> script
  echo "pref RemoveAds 1"
  for _ in $(seq "$1"); do
    for s in "${scenes[@]}"; do
      printf 'load "%s"\nwait 0.5\nscreenshot "%s"\n' "$s" "$work/shot.png"
    done
  done
}
rounds=$(( (switches + ${#scenes[@]} - 1) / ${#scenes[@]} ))
visit 1 > "$work/once.txt"
visit "$rounds" > "$work/many.txt"
peak() {
  rm -f "$work"/prefs.sqlite*
  SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy python3 - "$bin" --headless --script "$work/$1.txt" \
    --prefs "$work/prefs.sqlite" --trace /dev/null ${LS_MEM_FLAGS:-} <<'PY'
import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
PY
}
once="$(peak once)"
many="$(peak many)"
echo "one visit of every room: ${once} KB peak"
echo "$((rounds * ${#scenes[@]})) switches: ${many} KB peak"
python3 -c "print(f'ratio {${many} / ${once}:.3f}')"
