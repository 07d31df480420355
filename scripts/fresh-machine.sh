#!/usr/bin/env bash
# Proves the README on a machine that holds nothing: builds a minimal Debian 12 root
# (debootstrap --variant=minbase, from the mirror this machine's apt uses), laid out as stock
# images are (deb822 sources only), with only git and sudo added, as the README asks of a fresh
# machine. There an ordinary user with sudo clones the committed HEAD of this checkout and runs
# the README's test command, then its play command in a form that ends by itself (a headless
# monkey run), then the installed program once, away from the clone. Every package comes from
# the project's own scripts; only build caches are shared in (ccache and the browser libraries,
# kept under ${XDG_CACHE_HOME:-~/.cache}/little-school/fresh-root). Mounts are undone on every
# way out, Ctrl-C included.
#   sudo scripts/fresh-machine.sh        (as root; LS_FRESH_KEEP=1 keeps the root to look into,
#                                          LS_FRESH_DIR=DIR makes it under DIR, default /var/tmp)
set -euo pipefail
. "$(dirname "$0")/errors.sh"
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/.." && pwd)"
user=newcomer
start=$SECONDS
say() { echo "fresh-machine: [$(((SECONDS - start) / 60))m$(((SECONDS - start) % 60))s] $*" >&2; }
fail() { echo "fresh-machine: FAILED: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, chroot and mounts): run it with sudo"
head="$(git -C "$repo" rev-parse HEAD)" || fail "$repo is not a git checkout"
if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
  say "note: uncommitted changes in $repo are not part of the check (it clones HEAD)"
fi
mirror="$("$here/debian-mirror.sh" bookworm)" || fail "no Debian 12 mirror in this machine's apt sources"
security="$("$here/debian-mirror.sh" bookworm-security 2>/dev/null)" || security=""
"$here/apt-install.sh" debootstrap || fail "could not install debootstrap"

base="${LS_FRESH_DIR:-/var/tmp}"
mkdir -p "$base"
root="$(mktemp -d "$base/little-school-fresh.XXXXXX")"
chmod 0755 "$root"  # "/" of the new machine
mounts=()

# Stops what still runs inside the root, undoes every mount under it (newest first) and, when
# nothing is mounted there any more, removes it.
cleanup() {
  local status=$? pid pids tries m
  trap - ERR INT TERM
  set +e
  rm -f "$root.debootstrap.log"
  [ -n "${bgpid:-}" ] && kill -TERM "$bgpid" 2>/dev/null
  for tries in 1 2 3 4 5 6 7 8 9 10; do  # asked to end, then after 5 s made to
    pids=()
    for pid in /proc/[0-9]*; do [ "$(readlink "$pid/root" 2>/dev/null)" = "$root" ] && pids+=("${pid#/proc/}"); done
    [ ${#pids[@]} -eq 0 ] && break
    kill "-$([ "$tries" -le 5 ] && echo TERM || echo KILL)" "${pids[@]}" 2>/dev/null
    sleep 1
  done
  for tries in 1 2 3 4 5; do
    mapfile -t mounts < <(findmnt -rn -o TARGET | awk -v r="$root" 'index($0, r "/") == 1' | sort -r)
    [ ${#mounts[@]} -eq 0 ] && break
    for m in "${mounts[@]}"; do umount "$m" 2>/dev/null || { [ "$tries" -eq 5 ] && umount -l "$m"; }; done
    sleep 1
  done
  if findmnt -rn -o TARGET | awk -v r="$root" 'index($0, r "/") == 1' | grep -q .; then
    echo "fresh-machine: could not unmount everything under $root; left in place" >&2
  elif [ "${LS_FRESH_KEEP:-0}" = 1 ]; then
    echo "fresh-machine: the root is kept in $root" >&2
  else
    rm -rf --one-file-system "$root"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'echo "fresh-machine: interrupted" >&2; exit 130' INT
trap 'echo "fresh-machine: terminated" >&2; exit 143' TERM

# The long steps run in the background and are waited for, so that a signal is handled at once
# (bash runs a trap only after the command in the foreground ends); cleanup stops them.
bg() { "$@" & bgpid=$!; wait $bgpid; }
say "debootstrap --variant=minbase bookworm from $mirror into $root"
bg debootstrap --variant=minbase bookworm "$root" "$mirror" </dev/null >"$root.debootstrap.log" 2>&1 ||
  { tail -n 30 "$root.debootstrap.log" >&2; fail "debootstrap failed (log above)"; }

# As Debian 12's stock images: sources in deb822 form only, no sources.list.
rm -f "$root/etc/apt/sources.list"
{
  echo "# Debian 12, as this machine's apt finds it"
  printf 'Types: deb\nURIs: %s\nSuites: bookworm bookworm-updates\nComponents: main\n' "$mirror"
  echo "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
  if [ -n "$security" ]; then
    printf '\nTypes: deb\nURIs: %s\nSuites: bookworm-security\nComponents: main\n' "$security"
    echo "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
  fi
} >"$root/etc/apt/sources.list.d/debian.sources"
# No services start inside a chroot.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"
# This machine's network, as any machine on it would be set up: its name servers, and the
# certificate authorities its administrator added (a proxy's), which ca-certificates takes in.
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$root/usr/local/share/ca-certificates"
for crt in /usr/local/share/ca-certificates/*.crt; do [ -f "$crt" ] && cp "$crt" "$root/usr/local/share/ca-certificates/"; done
cp /etc/hosts "$root/etc/hosts" 2>/dev/null || true

bind() {  # bind SOURCE TARGET: private, so nothing mounted below it reaches this machine
  mkdir -p "$2"
  mount --bind "$1" "$2" && mount --make-private "$2" || fail "could not bind $1 to $2"
}
mount -t proc proc "$root/proc" || fail "could not mount proc in the root"
mount --make-private "$root/proc"
bind /sys "$root/sys"
bind /dev "$root/dev"
bind /dev/pts "$root/dev/pts"
mount -t tmpfs -o mode=1777 shm "$root/dev/shm" || fail "could not mount /dev/shm in the root"

in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
              LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@" </dev/null; }
say "what a fresh machine needs first: git and sudo (the administrator installs them)"
in_root apt-get update -qq || fail "apt-get update in the root failed"
in_root apt-get install -y -qq --no-install-recommends git sudo >/dev/null || fail "installing git and sudo in the root failed"
in_root useradd -m -s /bin/bash "$user" || fail "could not make the user $user"
echo "$user ALL=(ALL) NOPASSWD:ALL" >"$root/etc/sudoers.d/$user"
chmod 0440 "$root/etc/sudoers.d/$user"
uid="$(in_root id -u "$user")"
gid="$(in_root id -g "$user")"

# Build caches only: the compiler cache and the browser libraries (seeded from this machine's).
cache="${XDG_CACHE_HOME:-$HOME/.cache}/little-school/fresh-root"
mkdir -p "$cache/ccache" "$cache/web-deps"
for d in "${XDG_CACHE_HOME:-$HOME/.cache}"/little-school/web-deps/*/; do
  [ -f "$d/done" ] && [ ! -e "$cache/web-deps/$(basename "$d")" ] && cp -a "$d" "$cache/web-deps/"
done
chown -R "$uid:$gid" "$cache"
home="$root/home/$user"
mkdir -p "$home/.cache/ccache" "$home/.cache/little-school/web-deps"
chown -R "$uid:$gid" "$home/.cache"
bind "$cache/ccache" "$home/.cache/ccache"
bind "$cache/web-deps" "$home/.cache/little-school/web-deps"

git -C "$repo" bundle create "$root/tmp/little-school.bundle" HEAD 2>/dev/null || fail "could not bundle HEAD of $repo"
chmod 0644 "$root/tmp/little-school.bundle"

# as_user STEP COMMAND: runs COMMAND in bash as the user, in a login shell, in the clone.
as_user() {
  local what="$1"
  shift
  say "$what"
  bg in_root sudo -u "$user" -H env CI="${CI:-}" SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy \
    bash -c "set -euo pipefail; cd ~; $*" || fail "$what"
}
as_user "clone $head" "git clone -q -c advice.detachedHead=false /tmp/little-school.bundle little-school && git -C little-school log --oneline -1"
as_user "the README's test command: scripts/test.sh" "cd little-school && scripts/test.sh"
as_user "the README's play command, ending by itself: scripts/play.sh --headless --monkey 600" \
  "cd little-school && scripts/play.sh --headless --monkey 600 --seed 33 --prefs ~/monkey.sqlite --trace ~/monkey.jsonl && tail -n 1 ~/monkey.jsonl"
# The installed program, its data found from its own place: the clone is moved away meanwhile.
as_user "the installed program, started from the menu entry's Exec line" \
  "grep -qx 'Exec=\"/home/$user/.local/bin/little-school\"' ~/.local/share/applications/little-school.desktop &&
   mv little-school little-school.away && trap 'mv ~/little-school.away ~/little-school' EXIT &&
   printf 'wait 2\ntap 930 528\nwait 1\nscene\n' | ~/.local/bin/little-school --headless --script - --prefs ~/installed.sqlite >~/installed.jsonl &&
   tail -n 1 ~/installed.jsonl && grep -q '\"names\"' ~/installed.jsonl"
say "passed: the README's commands work on a fresh Debian 12 root ($head)"
