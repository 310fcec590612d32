#!/usr/bin/env bash
# Builds the bare WebGL 2 page into build/web-bare/ (or $1) with Debian's emscripten.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${1:-build/web-bare}
mkdir -p "$out"
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
emcc -std=c++20 -O2 -I. -Wall -Wextra -Werror bench/bare/bare.cpp bench/web/bare_web.cpp \
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web \
    -o "$out/bare.js"
cp bench/web/index.html "$out/index.html"
echo "bare page: $out/index.html"
