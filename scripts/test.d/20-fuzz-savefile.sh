#!/usr/bin/env bash
# Bounded fuzz run of the save-file reader (seconds: EB_FUZZ_SECONDS, default 60).
set -euo pipefail
cd "$(dirname "$0")/../.."
exec scripts/fuzz-savefile.sh "${EB_FUZZ_SECONDS:-60}"
