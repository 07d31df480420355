#!/usr/bin/env bash
# Installs every Debian 12 package the build and the tests need (gcc and clang, both used by CI;
# clang's sanitizer and libFuzzer runtimes are only recommended by it, so they are named here;
# clang-format and clang-tidy hold the layout and the checks of scripts/format.sh and tidy.sh).
set -euo pipefail
. "$(dirname "$0")/errors.sh"
PKGS=(build-essential clang lld libclang-rt-14-dev clang-format clang-tidy cmake ninja-build ccache pkg-config
      libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libbox2d-dev nlohmann-json3-dev libsqlite3-dev libpng-dev
      libgtest-dev libgmock-dev libbenchmark-dev gettext
      fonts-noto-color-emoji fonts-dejavu-core)
# The sound generator's tools (tools/sounds) are only needed to make the clips again:
#   apt-get install sox espeak-ng
"$(dirname "$0")/apt-install.sh" "${PKGS[@]}"
