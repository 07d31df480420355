#!/usr/bin/env bash
# Installs the Debian packages named that are not installed yet (through sudo when not root).
#   scripts/apt-install.sh PKG...
set -euo pipefail
. "$(dirname "$0")/errors.sh"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  if [ -n "$SUDO" ] && ! command -v sudo >/dev/null; then
    echo "apt-install: ${missing[*]} not installed, and installing needs root or sudo (not installed)" >&2
    exit 1
  fi
  $SUDO apt-get update -qq ||
    { echo "apt-install: 'apt-get update' failed: check the apt sources and the network" >&2; exit 1; }
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null ||
    { echo "apt-install: could not install ${missing[*]} (apt-get install failed)" >&2; exit 1; }
fi
