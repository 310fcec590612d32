#!/usr/bin/env bash
# Renders the soundtrack from tools/music/scores into content/Music (one OGG per score).
#   tools/music/render.sh [NAME...]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${EB_BUILD_DIR:-build/release}
cmake --build "$build" --target eb-music >/dev/null
"$build/tools/music/eb-music" tools/music/scores content/Music "$@"
