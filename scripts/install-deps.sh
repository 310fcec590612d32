#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
missing=()
while read -r pkg; do
  [ -z "$pkg" ] && continue
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done < "$here/deps.txt"
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi
echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
# One install at a time: several builds may start together.
lock=/tmp/emberball-apt.lock
$sudo flock "$lock" apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo flock "$lock" apt-get install -y -qq --no-install-recommends "${missing[@]}"
