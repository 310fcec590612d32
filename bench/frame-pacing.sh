#!/bin/sh
# Plays "Level 1" in a window with vsync for SECONDS (default 20) and prints
# the median and 99th-percentile frame time and the share of frames within
# 1 ms of the display interval. Without a display it runs under Xvfb, whose
# software rasteriser has no real vsync: the game sees its swaps not waiting
# and keeps the display's pace itself, so there the figures show how evenly it
# does that, not what a monitor's vsync would give.
#   bench/frame-pacing.sh [SECONDS] [BUILD_DIR]
set -eu
seconds=${1:-20}
build=${2:-build/release}
log=$(mktemp)
out=$(mktemp)
trap 'rm -f "$log" "$out"' EXIT
frames=$((seconds * 60))
run() { "$build/emberball" --scene "Level 1" --frames "$frames" --frame-times "$log" >"$out" 2>&1; }
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    where="display ${DISPLAY:-$WAYLAND_DISPLAY}"
    run
else
    command -v xvfb-run >/dev/null || { echo "frame-pacing: no display and no xvfb-run (apt-get install xvfb)" >&2; exit 2; }
    where="Xvfb (no real vsync)"
    xvfb-run -a -s "-screen 0 1280x720x24" "$build/emberball" --scene "Level 1" --frames "$frames" \
        --frame-times "$log" >"$out" 2>&1
fi
interval=$(sed -n 's/.*display interval \([0-9.]*\) ms.*/\1/p' "$out" | head -n 1)
[ -n "$interval" ] || { echo "frame-pacing: the game did not log its display interval:" >&2; cat "$out" >&2; exit 1; }
# The first second settles (shaders, first texts); it is left out.
tail -n +61 "$log" | sort -n | awk -v iv="$interval" -v where="$where" '
    { t[NR] = $1; if ($1 - iv <= 1 && iv - $1 <= 1) within++ }
    END {
        if (NR == 0) { print "frame-pacing: no frames logged" > "/dev/stderr"; exit 1 }
        p50 = t[int(NR * 0.50 + 0.999999)]; p99 = t[int(NR * 0.99 + 0.999999)]
        printf "%d frames on %s, display interval %.2f ms\n", NR, where, iv
        printf "p50 %.2f ms  p99 %.2f ms  within +-1 ms: %.1f %%\n", p50, p99, 100 * within / NR
    }'
