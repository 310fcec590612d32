#!/usr/bin/env bash
# The recorded win of Level 1 through the executable, from a fresh data folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
out=$(build/release/emberball --replay tests/replays/level1.replay --data-dir "$data" --dump-prefs 2>&1)
echo "$out" | grep -qx '\[info\] The Level is Completed' || { echo "$out"; echo "replay did not complete Level 1"; exit 1; }
echo "$out" | grep -qx 'CurrentLevel (string) = Level 2' || { echo "$out"; echo "CurrentLevel is not Level 2"; exit 1; }
echo "Level 1 replay: completed, CurrentLevel = Level 2"
