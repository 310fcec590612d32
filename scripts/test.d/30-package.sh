#!/usr/bin/env bash
# The Debian package: made with CPack, unpacked into a clean folder, and the
# installed game plays the recorded Level 1 win headless from there.
set -euo pipefail
cd "$(dirname "$0")/../.."
appstreamcli validate --no-net packaging/org.emberball.Emberball.metainfo.xml
(cd build/release && cpack -G DEB >/dev/null)
deb=$(ls -t build/release/emberball_*.deb | head -n 1)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root/install"
for f in usr/bin/emberball usr/bin/emberball-save usr/lib/emberball/libemberball-online.so usr/share/emberball/scenes.json \
    usr/share/applications/org.emberball.Emberball.desktop usr/share/metainfo/org.emberball.Emberball.metainfo.xml \
    usr/share/icons/hicolor/256x256/apps/org.emberball.Emberball.png; do
    [ -e "$root/install/$f" ] || { echo "the package lacks $f"; exit 1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
# The online module is loaded by hand, so only its links bring FFmpeg and libcurl in; the game links SDL and its add-ons.
for lib in libavcodec libavformat libswscale libcurl libsdl2-2.0-0 libsdl2-mixer libsdl2-ttf libsdl2-image; do
    echo "$depends" | grep -q "$lib" || { echo "the package does not depend on $lib"; exit 1; }
done
# The installed game finds its online module in ../lib/emberball/: an upload to
# a closed port fails for want of a server, not of the module.
env -u EB_CONTENT_DIR -u EB_MODULE_DIR "$root/install/usr/bin/emberball" --headless --data-dir "$root/online" \
    --analytics-server http://127.0.0.1:9/ >"$root/online.log" 2>&1 &
game=$!
for _ in $(seq 300); do
    grep -q 'Analytics upload failed' "$root/online.log" && break
    sleep 0.1
done
kill "$game" 2>/dev/null || true
wait "$game" || true
grep -q 'Analytics upload failed' "$root/online.log" && ! grep -q 'online module' "$root/online.log" ||
    { tail -n 20 "$root/online.log"; echo "the installed game did not use its online module"; exit 1; }
out=$(env -u EB_CONTENT_DIR "$root/install/usr/bin/emberball" --replay tests/replays/level1.replay \
    --data-dir "$root/data" --dump-prefs 2>&1)
echo "$out" | grep -qx '\[info\] The Level is Completed' || { echo "$out" | tail -n 20; echo "the installed game did not complete Level 1"; exit 1; }
echo "package $(basename "$deb"): installs and plays Level 1"
