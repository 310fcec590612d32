#!/usr/bin/env bash
# Renders every level at 3 s and 15 s of its winning replay and puts the
# pictures on one page: docs/levels/sheet.png.
#   scripts/level-sheet.sh [OUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${EMBERBALL:-build/release/emberball}
[ -x "$exe" ] || { echo "build $exe first" >&2; exit 2; }
out=${1:-docs/levels/sheet.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=dummy
shot() { # level, seconds
  local n=$1 s=$2 replay="tests/replays/level$1.replay" seed dt presses
  seed=$(awk '$1 == "seed" {print $2}' "$replay")
  dt=$(awk '$1 == "dt" {print $2}' "$replay")
  presses=$(awk '$1 == "press" {printf "%s%s", sep, $2; sep = ","}' "$replay")
  local frames=$(awk -v s="$s" -v dt="$dt" 'BEGIN {printf "%d", s / dt}')
  "$exe" --scene "Level $n" --seed "$seed" --dt "$dt" --frames "$frames" ${presses:+--press-at "$presses"} \
    --data-dir "$work/data-$n-$s" --log-level error --screenshot "$work/$(printf '%02d' "$n")-$s.png"
}
export -f shot
export exe work
for n in $(seq 1 39); do
  [ -f "tests/replays/level$n.replay" ] || { echo "no replay for Level $n" >&2; exit 1; }
  echo "$n 3"; echo "$n 15"
done | xargs -P 4 -n 2 bash -c 'shot "$0" "$1"'
args=()
for n in $(seq 1 39); do
  for s in 3 15; do
    args+=(-label "Level $n  ${s} s" "$work/$(printf '%02d' "$n")-$s.png")
  done
done
# A font by file: montage's own font list names none on a bare system, and
# without one the labels are silently left out.
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
[ -f "$font" ] || { echo "no $font: install fonts-dejavu-core" >&2; exit 2; }
command -v montage >/dev/null || { echo "no montage: install imagemagick" >&2; exit 2; }
mkdir -p "$(dirname "$out")"
montage "${args[@]}" -tile 6x -geometry 384x216+6+6 -background '#15121f' -fill '#f0e6d2' \
  -font "$font" -pointsize 15 -depth 8 "$out"
echo "wrote $out"
