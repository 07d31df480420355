#!/usr/bin/env bash
# Applies the two layouts: .clang-format to the C++ sources, tools/scenes/format_json.py to the
# scene files and templates. With --check nothing changes: each file out of its layout is
# named and the script fails (CI runs it so).
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
mapfile -t scenes < <(git ls-files 'scenes/*.json')
if [ "${1:-}" = --check ]; then
  status=0
  clang-format --dry-run --Werror "${sources[@]}" || status=1
  tools/scenes/format_json.py --check "${scenes[@]}" || status=1
  exit "$status"
fi
clang-format -i "${sources[@]}"
tools/scenes/format_json.py "${scenes[@]}"
