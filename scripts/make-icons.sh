#!/usr/bin/env bash
# The desktop icons at the sizes desktops ask for, from the game's own icon.
set -euo pipefail
cd "$(dirname "$0")/.."
for size in 16 32 48 64 128 256 512; do
    convert content/Sprites/icon.png -resize "${size}x${size}" -strip "packaging/icons/emberball-$size.png"
done
