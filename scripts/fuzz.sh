#!/usr/bin/env bash
# Fuzzes one reader with libFuzzer for a bounded time.
#   scripts/fuzz.sh TARGET [SECONDS]   TARGET: content, replay or prefs (default 60 s)
# Builds the target in the fuzz preset (clang), seeds a working corpus from the
# committed one, and exits non-zero on a crash, leak, hang or broken invariant;
# reproducers are left in build/fuzz/TARGET-findings/.
set -euo pipefail
target="${1:-}"
seconds="${2:-60}"
case "$target" in content | replay | prefs) ;; *)
    echo "usage: $0 content|replay|prefs [SECONDS]" >&2
    exit 2
    ;;
esac
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
    echo "usage: $0 $target [SECONDS]   (a whole number of seconds)" >&2
    exit 2
fi
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# EB_FUZZ_BUILT: the caller has built the targets (scripts/test.d/20-fuzz.sh).
if [ -z "${EB_FUZZ_BUILT:-}" ]; then
    cmake --preset fuzz >/dev/null
    cmake --build build/fuzz --target "fuzz-$target"
fi
corpus="build/fuzz/$target-corpus"
findings="build/fuzz/$target-findings"
mkdir -p "$corpus" "$findings"
cp "fuzz/$target/corpus/"* "$corpus"/
log="build/fuzz/$target-fuzz.log"
status=0
"build/fuzz/fuzz-$target" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1 || status=$?
execs="$(grep -m1 '^stat::number_of_executed_units' "$log" | awk '{print $2}' || true)"
echo "$target: executions: ${execs:-unknown} in ${seconds} s; corpus: $(ls "$corpus" | wc -l) inputs"
if [ "$status" -ne 0 ]; then
    echo "$target: finding (fuzzer exit status $status); reproducers in $findings:" >&2
    ls "$findings" >&2 || true
    grep -E 'ERROR|SUMMARY|==[0-9]+==' "$log" | head -20 >&2 || true
    exit 1
fi
echo "$target: no findings"
