#!/usr/bin/env bash
# The recorded win of the final boss through the executable, from a fresh data
# folder: the boss dies, its death scene plays and the credits are reached.
set -euo pipefail
cd "$(dirname "$0")/../.."
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
out=$(build/release/emberball --replay tests/replays/level40-win.replay --data-dir "$data" --dump-prefs 2>&1)
check() {
  echo "$out" | grep -qx "$1" || { echo "$out"; echo "boss replay: $2"; exit 1; }
}
check '\[info\] BOSS IS DEAD' "the boss did not die"
check '\[info\] Boss Has Exploded' "the death scene did not play"
check 'GetLevelName (string) = EndCredits' "the credits were not reached"
check 'CurrentLevel (string) = Level 40 Anim' "CurrentLevel is not Level 40 Anim"
if echo "$out" | grep -qx '\[info\] The Game is Over'; then echo "$out"; echo "boss replay: the ball died"; exit 1; fi
echo "Level 40 Anim replay: boss dead, death scene played, credits reached, CurrentLevel = Level 40 Anim"
