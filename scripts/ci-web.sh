#!/usr/bin/env bash
# CI for the web build: scripts/web.sh (its libraries come from the cache outside the clone
# after the first run), then its tests: the wasm program's traces under node against the
# desktop program's, the page in headless Chromium, and the page as an installed, offline,
# well-behaved family app (tests/web/app.test.mjs).
set -euo pipefail
. "$(dirname "$0")/errors.sh"
cd "$(dirname "$0")/.."
scripts/web.sh
scripts/build.sh release  # the desktop program the tests compare with (up to date after scripts/test.sh)
# One file after another (Debian 12's node 18 has no --test-concurrency).
for t in tests/web/traces.test.mjs tests/web/browser.test.mjs tests/web/app.test.mjs; do node --test "$t"; done
