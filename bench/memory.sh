#!/usr/bin/env bash
# Peak resident memory of a played Level 1: headless (the headless build, and
# the player's game with --headless, which maps SDL's libraries too), in an
# offscreen window, and of the bare GL program when it is built (the driver's
# share of a window).
# Usage: bench/memory.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
replay=$root/tests/replays/level1.replay
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

peak() { # peak RSS in KiB of the command
    /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1
}
mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }

headless=$(peak "$build/emberball-headless" --headless --replay "$replay" --data-dir "$data/h")
echo "headless build, Level 1 replay: $(mib "$headless")"
desktop=$(peak "$build/emberball" --headless --replay "$replay" --data-dir "$data/d")
echo "game --headless, Level 1 replay: $(mib "$desktop")"
bare_exe=$build/bench/bare/emberball-bare
if [ -x "$bare_exe" ]; then
    bare=$(SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} peak "$bare_exe" --frames 900)
    echo "bare GL program:                $(mib "$bare")"
fi
windowed() {
    SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} \
        peak "$build/emberball" --scene "Level 1" --seed "$(awk '$1 == "seed" {print $2}' "$replay")" \
        --dt "$(awk '$1 == "dt" {print $2}' "$replay")" --frames "$(awk '$1 == "frames" {print $2}' "$replay")" \
        --press-at "$(awk '$1 == "press" {print $2}' "$replay" | paste -sd,)" --data-dir "$data/w"
}
# The replay's presses in a window: the same win as the headless run. The first
# run of a data folder compiles the shaders; a second finds them in its cache,
# as every later session of a player does.
windowed=$(windowed)
echo "game windowed (offscreen), Level 1 won: $(mib "$windowed")"
[ -n "${bare:-}" ] && echo "windowed above bare:            $(mib $((windowed - bare)))"
again=$(windowed)
echo "again, shaders from the cache:  $(mib "$again")"
[ -n "${bare:-}" ] && echo "again above bare:               $(mib $((again - bare)))"
# Lost: the ball left alone runs into the first obstacle; the house ad shows
# and closes, then the game-over panel offers a continue until it runs out.
lost=$(SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} \
    peak "$build/emberball" --scene "Level 1" --seed "$(awk '$1 == "seed" {print $2}' "$replay")" \
    --dt "$(awk '$1 == "dt" {print $2}' "$replay")" --frames 900 --data-dir "$data/w")
echo "game windowed (offscreen), Level 1 lost: $(mib "$lost")"
[ -n "${bare:-}" ] && echo "lost above bare:                $(mib $((lost - bare)))"
# A machine's very first start: the driver's own shader cache (which the bare
# program's earlier runs have filled) is empty for both programs.
if [ -x "$bare_exe" ]; then
    rm -rf "$data/w"
    cold_bare=$(MESA_SHADER_CACHE_DIR="$data/mesa-bare" SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} \
        peak "$bare_exe" --frames 900)
    cold=$(MESA_SHADER_CACHE_DIR="$data/mesa-game" windowed)
    echo "both with empty driver caches:  game $(mib "$cold"), bare $(mib "$cold_bare"), above $(mib $((cold - cold_bare)))"
fi
if command -v heaptrack >/dev/null && command -v heaptrack_print >/dev/null; then
    heaptrack -o "$data/heap" "$build/emberball-headless" --headless --replay "$replay" --data-dir "$data/t" >/dev/null 2>&1
    echo "heap, headless (heaptrack):"
    heaptrack_print "$data"/heap*.zst 2>/dev/null | grep -E 'peak heap memory consumption' | sed 's/^/  /'
fi
