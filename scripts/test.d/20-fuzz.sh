#!/usr/bin/env bash
# Bounded fuzz runs of every reader (seconds each: EB_FUZZ_SECONDS, default 30).
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${EB_FUZZ_SECONDS:-30}"
scripts/fuzz-savefile.sh "$seconds"
for target in content replay prefs; do
    scripts/fuzz.sh "$target" "$seconds"
done
