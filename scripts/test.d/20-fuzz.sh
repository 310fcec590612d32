#!/usr/bin/env bash
# Bounded fuzz runs of every reader (seconds each: EB_FUZZ_SECONDS, default 30).
# The targets are built together, then fuzzed as many at a time as there are
# cores, each for its full time.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${EB_FUZZ_SECONDS:-30}"
cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target fuzz-savefile fuzz-content fuzz-replay fuzz-prefs
export EB_FUZZ_BUILT=1
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
runs=("scripts/fuzz-savefile.sh $seconds")
for target in content replay prefs; do
    runs+=("scripts/fuzz.sh $target $seconds")
done
at_once=$(nproc)
failed=0
for ((i = 0; i < ${#runs[@]}; i += at_once)); do
    pids=()
    for ((k = i; k < i + at_once && k < ${#runs[@]}; ++k)); do
        ${runs[k]} >"$logs/$k" 2>&1 &
        pids+=("$!:$k")
    done
    for entry in "${pids[@]}"; do
        wait "${entry%%:*}" || failed=1
        cat "$logs/${entry#*:}"
    done
done
exit "$failed"
