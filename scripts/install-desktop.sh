#!/usr/bin/env bash
# Puts the game in the desktop's menu for this user: an entry that starts scripts/play.sh of
# this checkout (which builds what changed, then opens the window) and the school icon.
#   scripts/install-desktop.sh [DATA_HOME]     (default $XDG_DATA_HOME or ~/.local/share)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
data="${1:-${XDG_DATA_HOME:-$HOME/.local/share}}"
apps="$data/applications"
icons="$data/icons/hicolor/256x256/apps"
mkdir -p "$apps" "$icons"
cp "$root/assets/pictures/icon.png" "$icons/little-school.png"
# Inside a quoted Exec argument, \, ", ` and $ are escaped with a backslash, and every
# backslash is doubled once more as the file's own escape; % is doubled (field codes).
exec_path="$(printf '%s' "$root/scripts/play.sh" | sed -e 's/\\/\\\\\\\\/g' -e 's/["`$]/\\\\&/g' -e 's/%/%%/g')"
entry="$apps/little-school.desktop"
cat > "$entry.tmp" <<DESKTOP
[Desktop Entry]
Type=Application
Version=1.0
Name=Little School
GenericName=Pretend-play school
Comment=A pretend-play school for small children: every touch answers
Exec="$exec_path"
Path=$root
Icon=little-school
Terminal=false
Categories=Game;KidsGame;Education;
Keywords=school;children;kids;pretend;
StartupNotify=true
DESKTOP
mv "$entry.tmp" "$entry"
if command -v update-desktop-database >/dev/null 2>&1; then update-desktop-database "$apps" >/dev/null 2>&1 || true; fi
if command -v gtk-update-icon-cache >/dev/null 2>&1; then gtk-update-icon-cache -q -t "$data/icons/hicolor" >/dev/null 2>&1 || true; fi
echo "little-school: desktop entry $entry"
