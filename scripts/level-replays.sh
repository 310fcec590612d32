#!/usr/bin/env bash
# Searches a winning replay for each level (all, or the numbers given) and
# writes tests/replays/levelN.replay; four searches at a time.
#   scripts/level-replays.sh [N ...]
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${EB_TUNE:-build/release/eb-tune}
[ -x "$exe" ] || { echo "build $exe first" >&2; exit 2; }
levels=("$@")
[ ${#levels[@]} -gt 0 ] || levels=($(seq 1 39))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
search() {
  local n=$1 seed
  # Enemies come at random: another seed may leave a gap the first did not.
  for seed in $n $((n + 100)) $((n + 200)); do
    if "$exe" --scene "Level $n" --seed "$seed" --autoplay "tests/replays/level$n.replay" \
         --data-dir "$work/$n" 2>"$work/$n.log"; then
      echo "Level $n: seed $seed: $(tail -1 "$work/$n.log")"
      return
    fi
  done
  echo "Level $n: NOT WON: $(tail -1 "$work/$n.log")"
  rm -f "tests/replays/level$n.replay"
}
export -f search
export exe work
printf '%s\n' "${levels[@]}" | xargs -P 4 -I{} bash -c 'search {}'
