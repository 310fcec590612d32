#!/usr/bin/env bash
# Fuzzes the shop save file reader with libFuzzer for a bounded time.
#   scripts/fuzz-savefile.sh [SECONDS]   (default 60)
# Builds the fuzz preset (clang), seeds a working corpus from the committed
# seed files, runs the fuzzer, prints the executions and exits non-zero when
# it finds a crash, a leak, a hang or a broken invariant. Reproducers are left
# in build/fuzz/savefile-findings/.
set -euo pipefail

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
    echo "usage: $0 [SECONDS]   (a whole number of seconds, default 60)" >&2
    exit 2
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

# Just the fuzz target is built, unless the caller has (EB_FUZZ_BUILT).
if [ -z "${EB_FUZZ_BUILT:-}" ]; then
    cmake --preset fuzz >/dev/null
    cmake --build build/fuzz --target fuzz-savefile
fi

corpus=build/fuzz/savefile-corpus
findings=build/fuzz/savefile-findings
mkdir -p "$corpus" "$findings"
cp fuzz/savefile/corpus/* "$corpus"/

log=build/fuzz/savefile-fuzz.log
status=0
build/fuzz/fuzz-savefile "$corpus" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -dict=fuzz/savefile/savefile.dict -artifact_prefix="$findings/" -print_final_stats=1 \
    >"$log" 2>&1 || status=$?

execs="$(grep -m1 '^stat::number_of_executed_units' "$log" | awk '{print $2}' || true)"
echo "executions: ${execs:-unknown} in ${seconds} s; corpus: $(ls "$corpus" | wc -l) inputs"
if [ "$status" -ne 0 ]; then
    echo "finding (fuzzer exit status $status); reproducers in $findings:" >&2
    ls "$findings" >&2 || true
    grep -E 'ERROR|finding|SUMMARY' "$log" | head -20 >&2 || true
    exit 1
fi
echo "no findings"
