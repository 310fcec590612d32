#!/usr/bin/env python3
"""Finishes the static site in SITE_DIR once everything is in it.

    stamp-site.py SITE_DIR [SOURCE_ROOT]

Puts the desktop's icon set in SITE_DIR/icons (the 192-pixel one the
browsers ask for is made from the game's icon), then stamps sw.js with this
build's id (a hash of every file the site serves) and the list of those
files, so that a new build is a new service worker. Prints what a player
downloads: before the first playable level and in all, gzip-compressed.
"""
import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys


def fail(message):
    sys.exit("stamp-site.py: " + message)


def icons(site, root):
    src = os.path.join(root, "packaging", "icons")
    out = os.path.join(site, "icons")
    os.makedirs(out, exist_ok=True)
    for size in (48, 64, 128, 256, 512):
        shutil.copy2(os.path.join(src, f"emberball-{size}.png"), out)
    big = os.path.join(src, "emberball-512.png")
    made = os.path.join(out, "emberball-192.png")
    if shutil.which("convert"):
        subprocess.run(["convert", big, "-resize", "192x192", "-strip", made], check=True)
    else:
        shutil.copy2(os.path.join(src, "emberball-256.png"), made)  # browsers scale it
    shutil.copy2(os.path.join(src, "emberball-64.png"), os.path.join(site, "icon.png"))


def site_files(site):
    out = []
    for folder, dirs, files in os.walk(site):
        dirs.sort()
        for name in sorted(files):
            rel = os.path.relpath(os.path.join(folder, name), site).replace(os.sep, "/")
            if rel != "sw.js" and not rel.endswith(".tmp"):
                out.append(rel)
    return out


def gz(path):
    with open(path, "rb") as f:
        return len(gzip.compress(f.read(), 9))


def main(argv):
    if len(argv) not in (2, 3):
        fail("usage: stamp-site.py SITE_DIR [SOURCE_ROOT]")
    site = argv[1]
    root = argv[2] if len(argv) == 3 else os.path.join(os.path.dirname(__file__), "..", "..")
    sw = os.path.join(site, "sw.js")
    if not os.path.isfile(sw) or not os.path.isfile(os.path.join(site, "content.json")):
        fail(f"{site}: needs sw.js and content.json (scripts/web/pack-content.py) first")
    icons(site, root)
    files = site_files(site)
    digest = hashlib.sha256()
    for f in files:
        digest.update(f.encode() + b"\0")
        with open(os.path.join(site, f), "rb") as data:
            digest.update(hashlib.sha256(data.read()).digest())
    build = digest.hexdigest()[:16]
    text = open(sw).read()
    text, n = re.subn(r"^const BUILD = .*;$", f"const BUILD = '{build}';", text, count=1, flags=re.M)
    text, m = re.subn(r"^const FILES = .*;$", "const FILES = " + json.dumps(files) + ";", text, count=1, flags=re.M)
    if n != 1 or m != 1:
        fail(f"{sw}: has no BUILD or FILES line to stamp")
    with open(sw + ".tmp", "w") as out:
        out.write(text)
    os.replace(sw + ".tmp", sw)

    listing = json.load(open(os.path.join(site, "content.json")))
    later = {p["data"] for p in listing["packages"] if p["name"] != "content-core"}
    later |= {p["js"] for p in listing["packages"] if p["name"] != "content-core"}
    total = sum(gz(os.path.join(site, f)) for f in files) + gz(sw)
    first = total - sum(gz(os.path.join(site, f)) for f in later if f in files)
    mb = lambda b: f"{b / 1e6:.2f} MB"
    print(f"web site {build}: before the first level {mb(first)}, in all {mb(total)} (gzip)")


if __name__ == "__main__":
    main(sys.argv)
