#!/usr/bin/env python3
"""Packs the game's content for the page, in the order a player needs it.

    pack-content.py CONTENT_DIR SITE_DIR

"content-core" holds everything the first playable level needs (scenes,
templates, settings, sounds, the font, world 1's music and pictures); each
later world's music and pictures go in a package of their own
("content-world2", ...), which the loader fetches in the background once the
game runs. Each package is a .data file with its .js, made by emscripten's
file_packager, and mounts under /content. SITE_DIR/content.json lists them
for web/loader.js: the packages in loading order, their sizes, and which
package holds each file.
"""
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

PACKAGER = os.environ.get("EB_FILE_PACKAGER", "/usr/share/emscripten/tools/file_packager.py")

# Music and pictures named after a world (Music/World3.ogg) belong to it;
# the boss fight's music comes with the last world.
WORLD_NAME = re.compile(r"(?:^|[/_ -])world ?([0-9]+)", re.IGNORECASE)
WORLD_MEDIA = re.compile(r"^(Music|Sprites|pictures)/|\.(png|jpe?g|webp)$", re.IGNORECASE)
LAST_WORLD_FILES = {"Music/BossBattle.ogg"}


def fail(message):
    sys.exit("pack-content.py: " + message)


def world_of(path, last_world):
    """The world (2 or more) a file waits for, or None when it goes first."""
    if path in LAST_WORLD_FILES:
        return last_world
    if not WORLD_MEDIA.search(path):
        return None
    m = WORLD_NAME.search(path)
    return int(m.group(1)) if m and int(m.group(1)) >= 2 else None


def content_files(root):
    out = []
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(files):
            full = os.path.join(folder, name)
            if not os.path.isfile(full):
                fail(f"{full}: is not a regular file")
            out.append(os.path.relpath(full, root).replace(os.sep, "/"))
    return out


def split(files):
    worlds = [w for w in (world_of(f, 0) for f in files) if w]
    last = max(worlds, default=2)
    packages = {}
    for f in files:
        w = world_of(f, last)
        packages.setdefault("content-core" if w is None else f"content-world{w}", []).append(f)
    # The core first, then the worlds in the order a player reaches them.
    return sorted(packages.items(), key=lambda p: (p[0] != "content-core", int(re.sub(r"\D", "", p[0]) or 0)))


def pack(name, files, content, site):
    with tempfile.TemporaryDirectory(prefix="eb-pack-") as stage:
        for f in files:
            dst = os.path.join(stage, f)
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            shutil.copy2(os.path.join(content, f), dst)
        data, js = os.path.join(site, name + ".data"), os.path.join(site, name + ".js")
        # Run from the staging folder: the packager names the files after the paths it is given.
        cmd = [sys.executable, PACKAGER, data, "--preload", "./@/content", "--no-node", "--js-output=" + js]
        run = subprocess.run(cmd, cwd=stage, capture_output=True, text=True)
        if run.returncode != 0:
            fail(f"packing {name} failed:\n{run.stderr}")
    digest = hashlib.sha256(open(data, "rb").read()).hexdigest()[:16]
    return {"name": name, "js": name + ".js", "data": name + ".data", "bytes": os.path.getsize(data), "sha256": digest}


def main(argv):
    if len(argv) != 3:
        fail("usage: pack-content.py CONTENT_DIR SITE_DIR")
    content, site = argv[1], os.path.abspath(argv[2])
    if not os.path.isfile(os.path.join(content, "scenes.json")):
        fail(f"{content}: is not the game's content folder (no scenes.json)")
    os.makedirs(site, exist_ok=True)
    files = content_files(content)
    listing = {"packages": [], "files": {}}
    for name, members in split(files):
        entry = pack(name, members, content, site)
        entry["files"] = len(members)
        listing["packages"].append(entry)
        for f in members:
            listing["files"][f] = name
        print(f"{name}: {len(members)} files, {entry['bytes']} bytes")
    tmp = os.path.join(site, "content.json.tmp")
    with open(tmp, "w") as out:
        json.dump(listing, out, indent=1, sort_keys=True)
    os.replace(tmp, os.path.join(site, "content.json"))


if __name__ == "__main__":
    main(sys.argv)
