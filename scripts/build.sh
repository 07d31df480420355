#!/usr/bin/env bash
# Configures and builds one preset (release by default).
set -euo pipefail
. "$(dirname "$0")/errors.sh"
cd "$(dirname "$0")/.."
preset="${1:-release}"
jobs="$(nproc)"
# A test file with its headers takes up to about a gigabyte to compile: no more jobs than the
# free memory holds, or a machine shared with other builds runs out of it.
mem_jobs="$(awk '/^MemAvailable:/ {print int($2 / 1048576)}' /proc/meminfo 2>/dev/null || echo 1)"
[ "${mem_jobs:-1}" -ge 1 ] || mem_jobs=1
[ "$jobs" -le "$mem_jobs" ] || jobs="$mem_jobs"
cmake --preset "$preset" -G Ninja >/dev/null
cmake --build --preset "$preset" -j "$jobs"
