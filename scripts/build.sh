#!/usr/bin/env bash
# Configures and builds one preset (release by default).
set -euo pipefail
. "$(dirname "$0")/errors.sh"
cd "$(dirname "$0")/.."
preset="${1:-release}"
jobs="$(nproc)"
cmake --preset "$preset" -G Ninja >/dev/null
cmake --build --preset "$preset" -j "$jobs"
