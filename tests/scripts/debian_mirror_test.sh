#!/usr/bin/env bash
# scripts/debian-mirror.sh against apt folders in every form a Debian 12 machine may have:
# deb822 only (stock images, with comments inside), the classic sources.list with options,
# both, a deb-src-only list, no security suite, a disabled stanza, and nothing at all.
set -euo pipefail
mirror="$(cd "$(dirname "$0")/../.." && pwd)/scripts/debian-mirror.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# case NAME SUITE EXPECTED (empty: must fail) FILE=CONTENT...
case_() {
  local name="$1" suite="$2" want="$3" etc="$work/$1" got status
  shift 3
  mkdir -p "$etc/sources.list.d"
  for entry in "$@"; do printf '%b' "${entry#*=}" >"$etc/${entry%%=*}"; done
  status=0
  got="$(LS_APT_ETC="$etc" "$mirror" "$suite" 2>"$etc.err")" || status=$?
  if [ -z "$want" ]; then
    if [ "$status" -eq 0 ] || ! grep -q "no apt source for the suite '$suite'" "$etc.err"; then
      echo "FAIL $name: expected a failure naming '$suite', got '$got' (status $status)"; failures=$((failures + 1))
    fi
  elif [ "$got" != "$want" ]; then
    echo "FAIL $name: expected '$want', got '$got' (status $status: $(cat "$etc.err"))"; failures=$((failures + 1))
  fi
}

stock='Types: deb\n# http://snapshot.debian.org/archive/debian/20250520T000000Z\nURIs: http://deb.debian.org/debian\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\nTypes: deb\n# http://snapshot.debian.org/archive/debian-security/20250520T000000Z\nURIs: http://deb.debian.org/debian-security\nSuites: bookworm-security\nComponents: main\n'
case_ deb822-stock bookworm http://deb.debian.org/debian "sources.list.d/debian.sources=$stock" \
  "sources.list.d/other.list.disabled-by-farm=deb http://wrong.example/debian bookworm main\n"
case_ deb822-security bookworm-security http://deb.debian.org/debian-security "sources.list.d/debian.sources=$stock"
case_ deb822-continued bookworm http://first.example/debian \
  "sources.list.d/a.sources=Types: deb-src\nURIs:\n http://first.example/debian/\n http://n.example/debian\nSuites: bookworm-updates\n  bookworm\n"
case_ deb822-disabled bookworm http://on.example/debian \
  "sources.list.d/a.sources=Enabled: no\nTypes: deb\nURIs: http://off.example/debian\nSuites: bookworm\n\nTypes: deb\nURIs: http://on.example/debian\nSuites: bookworm\n"
case_ classic-options bookworm http://ftp.de.debian.org/debian \
  "sources.list=# deb http://commented.example/debian bookworm main\ndeb [arch=amd64 signed-by=/k.gpg] http://ftp.de.debian.org/debian/ bookworm main # note\n"
case_ classic-before-deb822 bookworm http://classic.example/debian \
  "sources.list=deb http://classic.example/debian bookworm main\n" "sources.list.d/debian.sources=$stock"
case_ classic-no-security bookworm-security "" "sources.list=deb http://ftp.debian.org/debian bookworm main\n"
case_ deb-src-only bookworm http://src.example/debian "sources.list.d/src.list=deb-src http://src.example/debian bookworm main\n"
case_ nothing bookworm ""
[ "$failures" -eq 0 ] && echo "debian-mirror: every case passed"
exit "$((failures > 0))"
