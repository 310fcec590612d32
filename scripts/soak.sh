#!/usr/bin/env bash
# A soak of the game as a restless player leaves it: headless runs of levels,
# menus and the Store with random taps and scripted advertisements (so lost
# levels are continued), each killed with SIGKILL at a random moment or left to
# end, all on one data folder. At the end the preferences and the save file
# must be whole, no run may have logged an error, and memory must not grow.
#   scripts/soak.sh [MINUTES]   (default 60; not part of CI)
set -uo pipefail
minutes="${1:-60}"
if ! [[ "$minutes" =~ ^[0-9]+$ ]] || [ "$minutes" -eq 0 ]; then
    echo "usage: $0 [MINUTES]" >&2
    exit 2
fi
cd "$(dirname "${BASH_SOURCE[0]}")/.."
game=build/release/emberball
save=build/release/emberball-save
[ -x "$game" ] || { echo "build the release preset first" >&2; exit 2; }

work=$(mktemp -d)
data="$work/data"
mkdir -p "$data"
mapfile -t scenes < <(python3 -c 'import json; [print(s) for s in json.load(open("content/scenes.json"))["scenes"]]')
end=$(($(date +%s) + minutes * 60))
runs=0 kills=0 errors=0 broken=0
rss_log="$work/rss.txt"
: >"$rss_log"

check_files() {
    if [ -e "$data/prefs.json" ] && ! python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$data/prefs.json" 2>/dev/null; then
        echo "run $runs: prefs.json is not whole" >&2
        broken=$((broken + 1))
    fi
    if [ -e "$data/shop.kelm" ] && ! "$save" dump "$data/shop.kelm" >/dev/null 2>&1; then
        echo "run $runs: shop.kelm is not readable" >&2
        broken=$((broken + 1))
    fi
    if ls "$data"/*.corrupt* "$data"/*.unreadable* >/dev/null 2>&1; then
        echo "run $runs: a file was set aside as damaged" >&2
        broken=$((broken + 1))
    fi
}

while [ "$(date +%s)" -lt "$end" ]; do
    runs=$((runs + 1))
    scene=${scenes[RANDOM % ${#scenes[@]}]}
    # Long enough (headless runs thousands of frames a second) that most kills land mid-run.
    frames=$((20000 + (RANDOM * 8) % 200000))
    taps=""
    for _ in $(seq 1 $((RANDOM % 40))); do
        taps+="${taps:+,}$((1 + RANDOM % frames)):$((RANDOM % 1280)),$((RANDOM % 720))"
    done
    presses=""
    for _ in $(seq 1 $((RANDOM % 60))); do presses+="${presses:+,}$((1 + RANDOM % frames))"; done
    args=(--headless --scene "$scene" --frames "$frames" --seed "$RANDOM" --data-dir "$data"
          --ads "$( ((RANDOM % 4 == 0)) && echo skipped || echo finished)" --ads-ready-after 0.2
          --log-level warning)
    [ -n "$taps" ] && args+=(--tap-at "$taps")
    [ -n "$presses" ] && args+=(--press-at "$presses")
    "$game" "${args[@]}" >"$work/out.txt" 2>&1 &
    pid=$!
    # Most runs are cut short by a SIGKILL somewhere inside them.
    if ((RANDOM % 4 != 0)); then
        sleep "0.$((RANDOM % 10))$((RANDOM % 10))"
        sleep $((RANDOM % 3))
        rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
        [ -n "$rss" ] && echo "$scene $rss" >>"$rss_log"
        kill -9 "$pid" 2>/dev/null && kills=$((kills + 1))
    fi
    wait "$pid" 2>/dev/null
    if grep -q '^\[error\]' "$work/out.txt"; then
        errors=$((errors + 1))
        echo "run $runs ($scene): $(grep -m3 '^\[error\]' "$work/out.txt")" >&2
    fi
    check_files
done

# Memory: resident size of runs sampled in the first and the last quarter.
python3 - "$rss_log" <<'PY'
import statistics, sys
rows = [int(l.split()[-1]) for l in open(sys.argv[1]) if l.strip()]
if len(rows) >= 8:
    q = len(rows) // 4
    first, last = statistics.median(rows[:q]), statistics.median(rows[-q:])
    print(f"resident memory (KiB, median of {q} samples): first quarter {first:.0f}, last quarter {last:.0f}")
    if last > first * 1.25 + 4096:
        print("memory grew"); sys.exit(1)
PY
mem=$?
echo "soak: $runs runs in $minutes min, $kills killed with SIGKILL; runs with errors: $errors; damaged files: $broken"
rm -rf "$work"
[ "$errors" -eq 0 ] && [ "$broken" -eq 0 ] && [ "$mem" -eq 0 ]
