#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# The browser build compiles the libraries a page lacks from Debian's own
# source packages (scripts/web.sh), which apt-get source fetches.
src_entry=/etc/apt/sources.list.d/emberball-src.sources
need_update=0
if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  entry="Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
  if [ "$(id -u)" -ne 0 ]; then echo "$entry" | sudo tee "$src_entry" >/dev/null; else echo "$entry" >"$src_entry"; fi
  need_update=1
fi
missing=()
while read -r pkg; do
  [ -z "$pkg" ] && continue
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done < "$here/deps.txt"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
# One install at a time: several builds may start together.
lock=/tmp/emberball-apt.lock
if [ ${#missing[@]} -eq 0 ]; then
  [ "$need_update" -eq 1 ] && $sudo flock "$lock" apt-get update -qq
  exit 0
fi
echo "Installing: ${missing[*]}"
$sudo flock "$lock" apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo flock "$lock" apt-get install -y -qq --no-install-recommends "${missing[@]}"
