#!/usr/bin/env bash
# The Debian packages: made with CPack, checked by lintian at +pedantic (no
# error or warning, and no tag beyond the known ones), unpacked into a clean
# folder, and the installed game plays the recorded Level 1 win from there.
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$PWD
appstreamcli validate --no-net packaging/org.emberball.Emberball.metainfo.xml
fail() { echo "package: $*"; exit 1; }

out=$src/build/release/packages
rm -rf "$out"
(cd build/release && cpack -G DEB -B "$out" >/dev/null)
game=$(ls "$out"/emberball_*.deb) data=$(ls "$out"/emberball-data_*_all.deb) dbgsym=$(ls "$out"/emberball-dbgsym_*.deb)
version=$(dpkg-deb -f "$game" Version)
upstream=${version%-*}

# Not a tag at any level, pedantic included; the overrides the packages carry are shown.
lintian -EviIL +pedantic --show-overrides --tag-display-limit 0 "$game" "$data" "$dbgsym" >"$out/lintian.txt" 2>&1 || true
grep -E '^O: ' "$out/lintian.txt" | sed 's/^/lintian override: /'
! grep -E '^[EWIPX]: ' "$out/lintian.txt" || fail "lintian has tags (all in $out/lintian.txt)"

# The game depends on exactly its own data, the system font, GL and versioned SDL libraries.
depends=$(dpkg-deb -f "$game" Depends)
echo "depends: $depends"
for dep in "emberball-data (= $version)" fonts-dejavu-core libgl1 "libsdl2-2.0-0 (>= " "libsdl2-mixer-2.0-0 (>= " \
    "libsdl2-ttf-2.0-0 (>= " "libsdl2-image-2.0-0 (>= " libavcodec libavformat libswscale libcurl; do
    echo "$depends" | grep -qF "$dep" || fail "emberball does not depend on $dep"
done
# Every library the game links is in its copyright file, by the package it comes from.
copyright=$(dpkg-deb --fsys-tarfile "$game" | tar -xO ./usr/share/doc/emberball/copyright)
for dep in $(echo "$depends" | tr ',' '\n' | sed -E 's/\(.*\)//; s/ //g' | grep -v '^emberball'); do
    stem=$(echo "$dep" | sed -E 's/-[0-9.]+-[0-9]+$//; s/-[0-9]+$//; s/[0-9.]+(v[0-9]+|g)?$//')
    grep -qF -- "$stem" <<<"$copyright" || fail "the copyright file does not name $dep"
done
[ "$(dpkg-deb -f "$data" Architecture)" = all ] && [ "$(dpkg-deb -f "$data" Multi-Arch)" = foreign ] ||
    fail "emberball-data is not Architecture: all, Multi-Arch: foreign"
[ "$(dpkg-deb -f "$data" Version)" = "$version" ] || fail "emberball-data has another version"
[ -n "$(dpkg-deb -f "$game" Description | sed -n 2p)" ] || fail "emberball has no long description"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
inst=$root/install
dpkg -x "$game" "$inst"
dpkg -x "$data" "$inst"
for f in usr/games/emberball usr/games/emberball-save usr/lib/games/emberball/libemberball-online.so \
    usr/share/games/emberball/scenes.json usr/share/applications/org.emberball.Emberball.desktop \
    usr/share/metainfo/org.emberball.Emberball.metainfo.xml usr/share/icons/hicolor/256x256/apps/org.emberball.Emberball.png \
    usr/share/man/man6/emberball.6.gz usr/share/man/man1/emberball-save.1.gz \
    usr/share/doc/emberball/copyright usr/share/doc/emberball/changelog.Debian.gz \
    usr/share/doc/emberball-data/copyright usr/share/doc/emberball-data/changelog.Debian.gz; do
    [ -e "$inst/$f" ] || fail "the packages lack $f"
done
[ -z "$(find "$inst" -name '*.ttf')" ] || fail "a font is bundled: $(find "$inst" -name '*.ttf')"
[ -z "$(dpkg-deb -c "$game" | grep '/usr/share/games/')" ] || fail "content in emberball: it belongs in emberball-data"

# The window's class is the desktop entry's StartupWMClass, so docks match the window to its launcher.
wmclass=$(sed -n 's/^StartupWMClass=//p' "$inst/usr/share/applications/org.emberball.Emberball.desktop")
shown=$(cd "$root" && env -u EB_CONTENT_DIR -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x720x24" \
    sh -c '"$1" --frames 600 --data-dir "$2" >/dev/null 2>&1 & game=$!
        for _ in $(seq 100); do
            id=$(xwininfo -root -tree | awk "/\"Emberball\"/ {print \$1; exit}")
            [ -n "$id" ] && xprop -id "$id" WM_CLASS && break
            sleep 0.1
        done
        kill $game; wait $game' sh "$inst/usr/games/emberball" "$root/wm" 2>&1 || true)
grep -qF "WM_CLASS(STRING) = \"$wmclass\"" <<<"$shown" || { echo "$shown"; fail "the window's class is not \"$wmclass\""; }

# Both programs say their version; the manual pages are their --help, every option in it.
cd "$root"
for prog in emberball emberball-save; do
    [ "$("$inst/usr/games/$prog" --version)" = "$prog $upstream" ] || fail "$prog --version is not \"$prog $upstream\""
    page=$(find "$inst/usr/share/man" -name "$prog.[16].gz")
    text=$(MANWIDTH=200 man -l "$page" 2>/dev/null)
    for option in $("$inst/usr/games/$prog" --help | grep -oE '(^|[ ,])--[a-z][a-z-]*' | tr -d ' ,' | sort -u); do
        echo "$text" | grep -qF -- "$option" || fail "$(basename "$page") lacks $option"
    done
done
page=$(man -l "$inst/usr/share/man/man6/emberball.6.gz" 2>/dev/null)
for section in CONTROLS ENVIRONMENT FILES; do
    grep -qx "$section" <<<"$page" || fail "emberball(6) has no $section"
done

# The debug symbols of the installed game are in emberball-dbgsym, under its build-id.
id=$(readelf -n "$inst/usr/games/emberball" | awk '/Build ID/ {print $3}')
grep -qF "usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" <<<"$(dpkg-deb -c "$dbgsym")" ||
    fail "emberball-dbgsym has no symbols for build-id $id"
! grep -q '\.debug_info' <<<"$(readelf -S "$inst/usr/games/emberball")" || fail "the installed game is not stripped"

# The installed game finds its online module in ../lib/games/emberball/: an upload to
# a closed port, by a player who agreed to analytics, fails for want of a server, not of the module.
mkdir -p "$root/online"
echo '{"format": 1, "values": {"AnalyticsConsent": {"int": 1}, "AdsPersonalised": {"int": 0}}}' >"$root/online/prefs.json"
: >"$root/online.log"
env -u EB_CONTENT_DIR -u EB_MODULE_DIR "$inst/usr/games/emberball" --headless --data-dir "$root/online" \
    --analytics-server http://127.0.0.1:9/ >"$root/online.log" 2>&1 &
pid=$!
for _ in $(seq 300); do
    grep -q 'Analytics upload failed' "$root/online.log" && break
    sleep 0.1
done
kill "$pid" 2>/dev/null || true
wait "$pid" || true
grep -q 'Analytics upload failed' "$root/online.log" && ! grep -q 'online module' "$root/online.log" ||
    { tail -n 20 "$root/online.log"; fail "the installed game did not use its online module"; }

# A window (offscreen) draws its text with the system's font.
shown=$(env -u EB_CONTENT_DIR SDL_VIDEODRIVER=offscreen "$inst/usr/games/emberball" --frames 2 --data-dir "$root/window" 2>&1)
if ! echo "$shown" | grep -q 'running headless'; then
    ! echo "$shown" | grep -q '^\[warning\] Font' || { echo "$shown"; fail "the installed game has no font"; }
fi

out=$(env -u EB_CONTENT_DIR "$inst/usr/games/emberball" --replay "$src/tests/replays/level1.replay" \
    --data-dir "$root/data" --dump-prefs 2>&1)
echo "$out" | grep -qx '\[info\] The Level is Completed' || { echo "$out" | tail -n 20; fail "the installed game did not complete Level 1"; }
echo "packages $(basename "$game") $(basename "$data") $(basename "$dbgsym"): lintian clean, install and play Level 1"
