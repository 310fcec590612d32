#!/usr/bin/env bash
# Every reader fuzzed in turn: the save file, content, replays, preferences.
#   scripts/fuzz-all.sh [SECONDS]   (a target; default 600, ten minutes)
set -uo pipefail
seconds="${1:-600}"
cd "$(dirname "${BASH_SOURCE[0]}")/.."
status=0
scripts/fuzz-savefile.sh "$seconds" || status=1
for target in content replay prefs; do
    scripts/fuzz.sh "$target" "$seconds" || status=1
done
exit "$status"
