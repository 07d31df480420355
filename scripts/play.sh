#!/usr/bin/env bash
# Sets up, builds and starts the game in a window (arguments go to the program). It also
# installs the build for this user (scripts/install.sh): the desktop's menu entry starts that.
set -euo pipefail
. "$(dirname "$0")/errors.sh"
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/install.sh >/dev/null
exec build/release/app/little-school "$@"
