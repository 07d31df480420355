#!/usr/bin/env bash
# `cmake --install` of a build into a prefix with a blank in it: the program, its data beside
# it, the icon, and a menu entry that starts that program. The installed program must find its
# own data (its --check reports the installed scenes, not the source tree's).
#   tests/scripts/install_test.sh BUILD_DIR
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/a prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
failures=0
for f in bin/little-school share/little-school/scenes/catalogue.json share/little-school/scenes/templates \
         share/little-school/assets/sounds share/little-school/assets/pictures \
         share/icons/hicolor/256x256/apps/little-school.png share/applications/little-school.desktop; do
  [ -e "$prefix/$f" ] || { echo "FAIL: $f not installed"; failures=$((failures + 1)); }
done
entry="$prefix/share/applications/little-school.desktop"
if ! grep -qxF "Exec=\"$prefix/bin/little-school\"" "$entry"; then
  echo "FAIL: the menu entry does not start the installed program:"; grep Exec "$entry" || true
  failures=$((failures + 1))
fi
report="$(cd "$work" && SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy "$prefix/bin/little-school" --check 2>&1)" || {
  echo "FAIL: the installed program's --check: $report"; failures=$((failures + 1)); }
case "$report" in
  *"$prefix/share/little-school/scenes: no problems"*) ;;
  *) echo "FAIL: the installed program did not check its own scenes: $report"; failures=$((failures + 1)) ;;
esac
[ "$failures" -eq 0 ] && echo "install: every part in place"
exit "$((failures > 0))"
