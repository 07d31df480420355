#!/usr/bin/env bash
# Prints the URI of the first apt source of this machine that serves SUITE (default: this
# release's codename; e.g. bookworm-security for the security archive), read the way apt reads
# them: the classic one-line form (sources.list, sources.list.d/*.list) and the deb822 form
# (sources.list.d/*.sources, with comments and continuation lines), deb or deb-src entries.
# Fails, saying so, when no source serves SUITE. LS_APT_ETC reads another folder than /etc/apt.
#   scripts/debian-mirror.sh [SUITE]
set -euo pipefail
. "$(dirname "$0")/errors.sh"
etc="${LS_APT_ETC:-/etc/apt}"
suite="${1:-$(. /etc/os-release && echo "$VERSION_CODENAME")}"
files=()
[ -f "$etc/sources.list" ] && files+=("$etc/sources.list")
for f in "$etc"/sources.list.d/*.list "$etc"/sources.list.d/*.sources; do
  [ -f "$f" ] && files+=("$f")
done
uri=""
for f in "${files[@]}"; do
  case "$f" in
    *.sources)
      uri="$(awk -v want="$suite" '
        function norm(s) { gsub(/[ \t]+/, " ", s); sub(/^ /, "", s); sub(/ $/, "", s); return s }
        function flush() {
          if (!found && index(" " norm(types) " ", " deb") && tolower(norm(enabled)) != "no" &&
              index(" " norm(suites) " ", " " want " ") && norm(uris) != "") {
            split(norm(uris), u, " "); print u[1]; found = 1
          }
          types = suites = uris = enabled = key = ""
        }
        /^#/ { next }
        /^[ \t]*$/ { flush(); next }
        /^[ \t]/ { if (key == "types") types = types " " $0; else if (key == "uris") uris = uris " " $0
                   else if (key == "suites") suites = suites " " $0; next }
        { key = tolower($0); sub(/:.*/, "", key); v = $0; sub(/^[^:]*:/, "", v)
          if (key == "types") types = v; else if (key == "uris") uris = v
          else if (key == "suites") suites = v; else if (key == "enabled") enabled = v }
        END { flush() }' "$f")" ;;
    *)
      uri="$(awk -v want="$suite" '
        { sub(/#.*/, ""); n = split($0, w, /[ \t]+/); i = 1; if (w[1] == "") i = 2
          if (w[i] != "deb" && w[i] != "deb-src") next
          i++; if (w[i] ~ /^\[/) { while (i <= n && w[i] !~ /\]$/) i++; i++ }
          if (w[i + 1] == want) { print w[i]; exit } }' "$f")" ;;
  esac
  [ -n "$uri" ] && break
done
if [ -z "$uri" ]; then
  echo "debian-mirror: no apt source for the suite '$suite' in $etc (sources.list, sources.list.d/*.list or *.sources)" >&2
  exit 1
fi
echo "${uri%/}"
