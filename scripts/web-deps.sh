#!/usr/bin/env bash
# Builds the libraries of the web build with emcc, from Debian's own sources: SDL2, SDL2_ttf,
# SDL2_image, FreeType (with PNG, for the colour emoji font), HarfBuzz (SDL2_ttf shapes emoji
# sequences such as "☀️" into one picture with it, as on the desktop), libpng, zlib and Box2D.
# The result (include/ and lib/) is kept under ${XDG_CACHE_HOME:-~/.cache}/little-school/web-deps,
# in a folder named after the source versions, the compiler and this script, so a fresh clone
# reuses it and a new version builds afresh. Prints that folder on its last line.
#
# Each library is compiled straight from its sources (a few emcc calls, one per source folder,
# run in parallel) instead of through its own build system: SDL2's configure step alone would
# take minutes under emcc.
set -euo pipefail
. "$(dirname "$0")/errors.sh"
here="$(cd "$(dirname "$0")" && pwd)"
PKGS=(libsdl2 zlib libpng1.6 freetype harfbuzz libsdl2-ttf libsdl2-image box2d)
CFLAGS=(-O2 -DNDEBUG)
jobs="$(nproc)"
root="${XDG_CACHE_HOME:-$HOME/.cache}/little-school/web-deps"
mkdir -p "$root"

# Source packages need a deb-src entry for the mirror apt already uses.
have_sources() { [ -n "$(apt-get source --print-uris -qq libsdl2 2>/dev/null | grep '\.dsc')" ]; }
if ! have_sources; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  list=/etc/apt/sources.list.d/little-school-src.sources
  codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
  mirror="$("$here/debian-mirror.sh" "$codename")"
  # The security suite lacks some of these sources (zlib, libpng); the release's are enough.
  $SUDO tee "$list" >/dev/null <<EOF
Types: deb-src
URIs: ${mirror%/}
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  $SUDO apt-get update -qq
fi

# The .dsc files apt would fetch name the exact versions: they key the cache.
dscs=()
for p in "${PKGS[@]}"; do
  d="$(apt-get source --print-uris -qq "$p" | grep -oE "'[^']+\.dsc'" | tr -d "'" | head -1)"
  [ -n "$d" ] || { echo "web-deps: no source package $p" >&2; exit 1; }
  dscs+=("$d")
done
key="$( { printf '%s\n' "${dscs[@]##*/}"; emcc --version | head -1; cat "$0"; } | sha256sum | cut -c1-16)"
prefix="$root/$key"
if [ -f "$prefix/done" ]; then
  echo "$prefix"
  exit 0
fi

work="$(mktemp -d "$root/build.XXXXXX")"
trap 'rm -rf "$work"' EXIT
out="$work/out"
mkdir -p "$out/include" "$out/lib" "$work/src" "$work/obj"
start=$SECONDS
(cd "$work/src" && for p in "${PKGS[@]}"; do apt-get source -qq "$p" >/dev/null; done)
src() { find "$work/src" -maxdepth 1 -type d -name "$1-[0-9]*" | head -1; }
echo "web-deps: sources fetched ($((SECONDS - start)) s)" >&2

# build LIB FLAGS... -- FILE...: one emcc call per source folder (object names are unique
# within a folder), the folders in parallel; the objects go into lib/libLIB.a.
build() {
  local lib="$1"
  shift
  local flags=()
  while [ "$1" != "--" ]; do flags+=("$1"); shift; done
  shift
  local obj="$work/obj/$lib" n=0
  mkdir -p "$obj"
  for dir in $(printf '%s\n' "$@" | xargs -n1 dirname | sort -u); do
    n=$((n + 1))
    mkdir -p "$obj/$n"
    for f in "$@"; do [ "$(dirname "$f")" = "$dir" ] && echo "$f"; done > "$obj/$n/files"
  done
  ls -d "$obj"/*/ | LS_FLAGS="${CFLAGS[*]} ${flags[*]}" xargs -P "$jobs" -I{} \
    bash -c 'cd "$1" && emcc -c $LS_FLAGS $(cat files)' _ {}
  rm -f "$out/lib/lib$lib.a"
  find "$obj" -name '*.o' -print0 | xargs -0 emar rcs "$out/lib/lib$lib.a"
  echo "web-deps: $lib ($((SECONDS - start)) s)" >&2
}

# zlib
z="$(src zlib)"
build z -DHAVE_UNISTD_H -DHAVE_STDARG_H -- "$z"/{adler32,compress,crc32,deflate,gzclose,gzlib,gzread,gzwrite,infback,inffast,inflate,inftrees,trees,uncompr,zutil}.c
cp "$z/zlib.h" "$z/zconf.h" "$out/include/"

# libpng
png="$(src libpng1.6)"
cp "$png/scripts/pnglibconf.h.prebuilt" "$png/pnglibconf.h"
build png16 -I"$out/include" -DPNG_ARM_NEON_OPT=0 -- \
  "$png"/{png,pngerror,pngget,pngmem,pngpread,pngread,pngrio,pngrtran,pngrutil,pngset,pngtrans,pngwio,pngwrite,pngwtran,pngwutil}.c
cp "$png"/{png.h,pngconf.h,pnglibconf.h} "$out/include/"

# FreeType: TrueType and colour bitmap (PNG) glyphs, antialiased, with the autohinter.
ft="$(src freetype)"
mkdir -p "$work/ftconf/freetype/config"
cat > "$work/ftconf/freetype/config/ftmodule.h" <<'EOF'
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
FT_USE_MODULE( FT_Renderer_Class, ft_raster1_renderer_class )
EOF
build freetype -I"$work/ftconf" -I"$ft/include" -I"$out/include" -DFT2_BUILD_LIBRARY \
  -DFT_CONFIG_OPTION_USE_PNG -DFT_CONFIG_OPTION_SYSTEM_ZLIB -- \
  "$ft"/src/base/{ftsystem,ftinit,ftdebug,ftbase,ftbbox,ftbitmap,ftglyph,ftstroke,ftsynth,ftmm,ftfstype,ftgasp}.c \
  "$ft"/src/{truetype/truetype,sfnt/sfnt,smooth/smooth,raster/raster,autofit/autofit,psnames/psnames,gzip/ftgzip}.c
cp -r "$ft/include/freetype" "$ft/include/ft2build.h" "$out/include/"
cp "$work/ftconf/freetype/config/ftmodule.h" "$out/include/freetype/config/"
# Users of the library see the same options it was built with.
sed -i -e 's|^/\* #define FT_CONFIG_OPTION_USE_PNG \*/|#define FT_CONFIG_OPTION_USE_PNG|' \
       -e 's|^/\* #define FT_CONFIG_OPTION_SYSTEM_ZLIB \*/|#define FT_CONFIG_OPTION_SYSTEM_ZLIB|' \
  "$out/include/freetype/config/ftoption.h"

# SDL2 with its own Emscripten configuration: no threads, the browser's video, audio and input.
sdl="$(src libsdl2)"
s="$sdl/src"
sdl_files=("$s"/*.c "$s"/{atomic,audio,cpuinfo,dynapi,events,file,haptic,joystick,libm,locale,misc,power,render,sensor,stdlib,thread,timer,video}/*.c
           "$s"/render/{software,opengles2}/*.c "$s"/video/yuv2rgb/*.c
           "$s"/audio/{disk,dummy,emscripten}/*.c "$s"/video/emscripten/*.c "$s"/joystick/emscripten/*.c
           "$s"/filesystem/emscripten/*.c "$s"/power/emscripten/*.c "$s"/locale/emscripten/*.c
           "$s"/misc/emscripten/*.c "$s"/haptic/dummy/*.c "$s"/sensor/dummy/*.c "$s"/loadso/dlopen/*.c
           "$s"/thread/generic/*.c "$s"/timer/unix/*.c)
build SDL2 -I"$sdl/include" -Wno-everything -- "${sdl_files[@]}"
mkdir -p "$out/include/SDL2"
cp "$sdl"/include/*.h "$out/include/SDL2/"

# HarfBuzz in one unit (its harfbuzz.cc), over FreeType, without threads.
hb="$(src harfbuzz)"
build harfbuzz -I"$out/include" -DHAVE_FREETYPE=1 -DHB_NO_MT -fno-exceptions -- "$hb/src/harfbuzz.cc"
mkdir -p "$out/include/harfbuzz"
cp "$hb"/src/hb*.h "$out/include/harfbuzz/"

# SDL2_ttf (shaping with HarfBuzz) and SDL2_image (PNG through libpng)
ttf="$(src libsdl2-ttf)"
build SDL2_ttf -I"$out/include" -I"$out/include/SDL2" -I"$out/include/harfbuzz" -DTTF_USE_HARFBUZZ=1 -- "$ttf/SDL_ttf.c"
cp "$ttf/SDL_ttf.h" "$out/include/SDL2/"
img="$(src libsdl2-image)"
build SDL2_image -I"$out/include" -I"$out/include/SDL2" -DLOAD_PNG -DSAVE_PNG -DSDL_IMAGE_USE_COMMON_BACKEND -- \
  $(ls "$img"/IMG*.c | grep -v IMG_WIC)
cp "$img/SDL_image.h" "$out/include/SDL2/"

# Box2D
b2="$(src box2d)"
build box2d -I"$b2/include" -I"$b2/src" -- $(find "$b2/src" -name '*.cpp')
cp -r "$b2/include/box2d" "$out/include/"

printf '%s\n' "${dscs[@]##*/}" > "$out/versions"
touch "$out/done"
rm -rf "$prefix"
mv "$out" "$prefix"
echo "web-deps: built in $((SECONDS - start)) s" >&2
echo "$prefix"
