#!/usr/bin/env bash
# The browser build and its tests in headless chromium: the page is built
# with scripts/web.sh, served from 127.0.0.1 and played by touch, against
# the release build's desktop game for the same presses.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ ! -f scripts/web.sh ]; then
    echo "web tests skipped: scripts/web.sh is not in this tree yet"
    exit 0
fi
# What a machine lacks, by command: a node from elsewhere than Debian serves as well.
missing=()
for need in chromium:chromium node:nodejs npm:npm emcc:emscripten; do
    command -v "${need%%:*}" >/dev/null || missing+=("${need#*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
    lock=/tmp/emberball-apt.lock
    flock "$lock" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive flock "$lock" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
bash scripts/web.sh
# The bare page the budgets compare with: kept building, it costs seconds.
bash bench/web/build-bare.sh >/dev/null
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
# Built here, so a missing page or browser fails instead of skipping.
EB_WEB_REQUIRED=1 node tests/web/run.mjs
