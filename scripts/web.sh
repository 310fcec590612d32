#!/usr/bin/env bash
# The browser build.
#   scripts/web.sh              builds build/web/, a static site
#   scripts/web.sh serve [PORT] serves it on 127.0.0.1 (default port 8080)
#   scripts/web.sh libs         builds only the libraries the page links
# The libraries the browser lacks are built from Debian's own source packages
# once per machine, into a cache outside the clone keyed by their versions:
# ${EB_WEB_CACHE:-${XDG_CACHE_HOME:-~/.cache}/emberball-web}.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${EB_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/emberball-web}
jobs=${EB_WEB_JOBS:-$(($(nproc) < 6 ? $(nproc) : 6))}
out=$root/build/web

serve() {
  local port=${1:-8080}
  [ -f "$out/index.html" ] || { echo "web.sh: no build in $out; run scripts/web.sh first" >&2; exit 1; }
  exec python3 "$root/scripts/web_serve.py" "$out" "$port"
}

# Debian's emscripten freezes its cache: a configuration of our own lets it
# build what it lacks, in a cache seeded once with what Debian built.
toolchain() {
  local em=$cache/emscripten-$(cat /usr/share/emscripten/emscripten-version.txt | tr -d '"')
  mkdir -p "$em"
  if [ ! -f "$em/config" ]; then
    sed 's/^FROZEN_CACHE *=.*/FROZEN_CACHE = False/' /usr/share/emscripten/.emscripten >"$em/config.tmp"
    mv "$em/config.tmp" "$em/config"
  fi
  if [ ! -f "$em/cache/.seeded" ]; then
    rm -rf "$em/cache"
    cp -a /usr/share/emscripten/cache "$em/cache.tmp"
    rm -f "$em/cache.tmp/cache.lock"
    touch "$em/cache.tmp/.seeded"
    mv "$em/cache.tmp" "$em/cache"
  fi
  export EM_CONFIG=$em/config EM_CACHE=$em/cache
  # The JavaScript optimiser needs Debian's acorn; a node from elsewhere does not see it.
  if ! node -e "require('acorn')" >/dev/null 2>&1; then
    export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
  fi
}

# The Debian source version of the library a -dev package was built from.
source_version() {
  dpkg-query -W -f='${source:Version}' "$1"
}

# Unpacks Debian's source of package $1 at version $2 into $3 (patches applied).
fetch_source() {
  local src=$1 version=$2 dir=$3
  rm -rf "$dir"
  mkdir -p "$dir"
  (cd "$dir" && apt-get source -qq "$src=$version" >/dev/null 2>&1) || {
    echo "web.sh: apt-get source $src=$version failed; scripts/install-deps.sh adds the deb-src entry" >&2
    exit 1
  }
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -1
}

# Builds library $1 from Debian source package $2 (version of -dev package $3) with build_$1.
library() {
  local name=$1 src=$2 version prefix
  version=$(source_version "$3")
  [ -n "$version" ] || { echo "web.sh: $3 is not installed (scripts/install-deps.sh)" >&2; exit 1; }
  prefix=$cache/libs/$name-${version//[:~]/_}
  if [ ! -f "$prefix/.built" ]; then
    echo "== $name $version from Debian source"
    local work=$cache/work/$name tree start=$SECONDS
    tree=$(fetch_source "$src" "$version" "$work")
    rm -rf "$prefix"
    mkdir -p "$prefix/include" "$prefix/lib"
    # Every object shares the page's threaded memory.
    CFLAGS="-O2 -pthread" CXXFLAGS="-O2 -pthread" "build_$name" "$tree" "$work/build" "$prefix"
    touch "$prefix/.built"
    rm -rf "$work"
    echo "$name built in $((SECONDS - start)) s"
  fi
  prefixes+=("$prefix")
}

# Only what the game links: the collision, dynamics and math parts.
build_bullet() {
  emcmake cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    -DUSE_DOUBLE_PRECISION=OFF -DBUILD_BULLET3=OFF -DBUILD_EXTRAS=OFF -DBUILD_CPU_DEMOS=OFF \
    -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
    -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF -DUSE_GLUT=OFF >/dev/null
  cmake --build "$2" -j "$jobs" --target LinearMath BulletCollision BulletDynamics
  mkdir -p "$3/include/bullet"
  (cd "$1/src" && find . -name '*.h' -exec cp --parents {} "$3/include/bullet/" \;)
  find "$2" -name 'lib*.a' -exec cp {} "$3/lib/" \;
}

# Debian's zlib source leaves out the files its CMake build lists: its own configure.
build_zlib() {
  (cd "$1" && CHOST=wasm32 emconfigure ./configure --static >/dev/null && emmake make -j "$jobs" libz.a >/dev/null)
  cp "$1/zlib.h" "$1/zconf.h" "$3/include/"
  cp "$1/libz.a" "$3/lib/"
}

build_pugixml() {
  emcmake cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
    -DPUGIXML_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX="$3" >/dev/null
  cmake --build "$2" -j "$jobs"
  cp "$1/src/pugixml.hpp" "$1/src/pugiconfig.hpp" "$3/include/"
  find "$2" -name 'libpugixml*.a' -exec cp {} "$3/lib/libpugixml.a" \;
}

# Debian ships SQLite's full tree: the single-file build is made by its own
# tools on this machine (needs tclsh), then compiled for the page.
build_sqlite() {
  mkdir -p "$2"
  (cd "$2" && "$1/configure" --disable-tcl >/dev/null && make -j "$jobs" sqlite3.c sqlite3.h >/dev/null)
  emcc $CFLAGS -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_FOREIGN_KEYS=0 \
    -c "$2/sqlite3.c" -o "$2/sqlite3.o"
  emar rcs "$3/lib/libsqlite3.a" "$2/sqlite3.o"
  cp "$2/sqlite3.h" "$3/include/"
}

libs() {
  toolchain
  prefixes=()
  library bullet bullet libbullet-dev
  library zlib zlib zlib1g-dev
  library pugixml pugixml libpugixml-dev
  library sqlite sqlite3 libsqlite3-dev
}

build() {
  libs
  local start=$SECONDS
  # The header-only libraries are Debian's own headers, seen through a folder
  # of their own so that the rest of /usr/include stays out of the page.
  local host=$cache/host-headers
  mkdir -p "$host/GL"
  ln -sfn /usr/include/nlohmann "$host/nlohmann"
  ln -sfn /usr/include/CLI "$host/CLI"
  ln -sfn /usr/include/GL/glcorearb.h "$host/GL/glcorearb.h"
  local IFS=';'
  cmake --preset web -DEB_WEB_PREFIXES="${prefixes[*]}" -DEB_WEB_HOST_HEADERS="$host" -DEB_WERROR="${EB_WERROR:-OFF}" >/dev/null
  unset IFS
  cmake --build "$root/build/web-obj" -j "$jobs"
  rm -rf "$out.tmp"
  mkdir -p "$out.tmp"
  cp "$root"/build/web-obj/emberball.{js,wasm,worker.js} "$out.tmp/"
  cp -r "$root"/web/. "$out.tmp/"
  # The content in packages, the first level's first (docs/web-app.md), then
  # the icons and the service worker's stamp, once everything else is in.
  python3 "$root/scripts/web/pack-content.py" "$root/content" "$out.tmp"
  python3 "$root/scripts/web/stamp-site.py" "$out.tmp" "$root"
  rm -rf "$out"
  mv "$out.tmp" "$out"
  echo "web build in $((SECONDS - start)) s: $out"
}

case ${1:-build} in
build) build ;;
libs) libs ;;
serve) serve "${2:-}" ;;
*)
  echo "usage: scripts/web.sh [build | libs | serve [PORT]]" >&2
  exit 2
  ;;
esac
