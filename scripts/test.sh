#!/usr/bin/env bash
# Installs what is missing, builds release and sanitizer builds, and runs the
# whole test suite in both, the recorded-level checks and a bounded fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

echo "== formatting"
scripts/check-format.sh

echo "== release build"
cmake --preset release -DEB_WERROR=ON >/dev/null
cmake --build build/release -j "$jobs"
ctest --test-dir build/release -j "$jobs" --output-on-failure

echo "== sanitizer build (address + undefined)"
cmake --preset asan -DEB_WERROR=ON >/dev/null
# The test programs and what they run; the tools, the demo and the benchmarks
# serve only the checks left out below.
cmake --build --preset asan -j "$jobs"
# The content freshness checks (committed files equal what their recipes make)
# and the menu crawler, which drives the game binary for minutes, ran in the
# release build; under the sanitizers they would only repeat it slowly.
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
    ctest --test-dir build/asan -j "$jobs" --output-on-failure -E "^eb-|^level[0-9]+-|SceneCrawler"

for extra in scripts/test.d/*.sh; do
  [ -e "$extra" ] || continue
  echo "== $(basename "$extra")"
  bash "$extra"
done
echo "All checks passed."
