#!/usr/bin/env bash
# The game in a real window on a display without a GPU (Xvfb, software GL), vsync off: plays
# the menu, the school front and the corridor with xdotool clicks and reports, from the
# program's own --perf lines, the corridor's frame times and the first-visit switch into it.
#   bench/window_xvfb.sh [RUNS] [BINARY]     (installs xvfb and xdotool when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"
bin="${2:-build/release/app/little-school}"
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || scripts/apt-install.sh xvfb xdotool
for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "window_xvfb: $tool is missing (apt-get install xvfb xdotool)"; exit 1; }
done
work="$(mktemp -d)"
trap 'kill "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY="$display" SDL_AUDIODRIVER=dummy SDL_RENDER_VSYNC=0
click() {  # canvas point; the window shows the canvas one to one
  xdotool mousemove --window "$win" "$1" "$2" click 1
}
for run in $(seq "$runs"); do
  trace="$work/trace$run.jsonl"
  LS_DEBUG=1 "$bin" --perf --prefs "$work/prefs$run.sqlite" --trace "$trace" 2>"$work/err$run.txt" &
  game=$!
  win=""
  for _ in $(seq 50); do
    win="$(xdotool search --name "Little School" 2>/dev/null | head -1 || true)"
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || { echo "window_xvfb: no window"; cat "$work/err$run.txt"; exit 1; }
  sleep 3.5; click 720 576    # playButton, active after the menu's 3 s
  sleep 1.5; click 720 443    # the school door
  sleep 1.0; click 720 652    # enterButton: the corridor, first visit
  sleep 4
  kill -TERM "$game"; wait "$game" || true
  grep -m1 "window: " "$work/err$run.txt" >&2 || true
done
python3 - "$work" "$runs" <<'PY'
import json, statistics, sys
work, runs = sys.argv[1], int(sys.argv[2])
steady, switch = [], []
for run in range(1, runs + 1):
    lines = [json.loads(l) for l in open(f"{work}/trace{run}.jsonl")]
    load = next((l["time"] for l in lines if l["event"] == "scene" and l["name"] == "SchoolCorridorScene"), None)
    perf = [l for l in lines if l["event"] == "perf"]
    if load is None or not perf:
        sys.exit("window_xvfb: the corridor was not reached")
    after = [p for p in perf if p["time"] > load]
    switch.append(after[0]["worstMs"])
    steady += after[1:]
def med(key, rows): return statistics.median(r[key] for r in rows)
print(f"corridor frames ({len(steady)} seconds of play): mean {med('meanMs', steady):.2f} ms, "
      f"worst {med('worstMs', steady):.2f} ms (medians over the seconds)")
print("  phases (median of means): " + ", ".join(f"{k[:-2]} {med(k, steady):.2f}" for k in
      ("inputMs", "logicMs", "physicsMs", "drawMs", "presentMs")))
print(f"first-visit switch into the corridor: {statistics.median(switch):.1f} ms (median of {runs}: "
      + ", ".join(f"{s:.1f}" for s in switch) + ")")
PY
