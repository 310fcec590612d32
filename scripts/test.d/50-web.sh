#!/usr/bin/env bash
# The browser build and its tests in headless chromium: the page is built
# with scripts/web.sh, served from 127.0.0.1 and played by touch, against
# the release build's desktop game for the same presses.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ ! -x scripts/web.sh ]; then
    echo "web tests skipped: scripts/web.sh is not in this tree yet"
    exit 0
fi
for pkg in chromium nodejs npm; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if [ -n "${missing[*]:-}" ]; then
    lock=/tmp/emberball-apt.lock
    flock "$lock" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive flock "$lock" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
scripts/web.sh
# The bare page the budgets compare with: kept building, it costs seconds.
bench/web/build-bare.sh >/dev/null
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
node tests/web/run.mjs
