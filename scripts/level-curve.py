#!/usr/bin/env python3
"""The difficulty curve, measured: per level its length, gaps, enemy rate and
speed, what it brings, its forgiveness (the share of 200 replays of its
winning presses, each press moved -2..+2 frames, that still win), how long a
ball never pressed survives (share of the winning replay) and the share of the
win spent in fever. Writes the table into docs/levels.md between its markers
and the plot docs/levels/curve.svg.

    scripts/level-curve.py [--trials N] [--no-write]   (needs build/release/eb-tune)
"""
import argparse, concurrent.futures, json, os, re, subprocess, tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXE = os.environ.get("EB_TUNE", os.path.join(ROOT, "build/release/eb-tune"))
TARGET = {1: 80, 2: 60, 3: 40, 4: 25}


def load(path):
    with open(path) as f:
        return json.load(f)


def describe(n, worlds):
    d = load(os.path.join(ROOT, "content/levels/Level %d.json" % n))
    floors = []
    for f in d["floors"]:
        floors.append((f[0], f[1]) if isinstance(f, list) else (f["from"], f["to"]))
    floors.sort()
    gaps, reach = 0, floors[0][1]
    for a, b in floors[1:]:
        if a > reach + 0.01:
            gaps += 1
        reach = max(reach, b)
    moving = sum(1 for f in d["floors"] if isinstance(f, dict) and ("move" in f or "sink" in f))
    enemies = worlds[str(d["world"])]["enemies"]
    rate, speed = 0.0, 0.0
    for s in d.get("spawners", []):
        least, most = s["wait"]
        rate += 2.0 / (least + most)
        for kind in s["enemies"]:
            t = load(os.path.join(ROOT, "content/templates/%s.json" % enemies[kind]))
            for c in t["components"]:
                if c["type"] == "Enemy":
                    speed = max(speed, c.get("speed", 0.5))
    time = d.get("time", 20)
    goal = d.get("goal", 7 * time + 26)
    return dict(n=n, world=d["world"], seconds=goal / 7.0, gaps=gaps, moving=moving, rate=rate, speed=speed,
                new=d.get("new", ""), boss=d.get("boss", False))


def tune(*args):
    with tempfile.TemporaryDirectory() as data:
        return subprocess.run([EXE, *args, "--data-dir", data], capture_output=True, text=True,
                              env=dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")).stdout


def measure(n, trials):
    replay = os.path.join(ROOT, "tests/replays/level%d.replay" % n)
    out = tune("--forgiveness", replay, "--trials", str(trials)) + tune("--untouched", replay)
    found = lambda pattern: float(m.group(1)) if (m := re.search(pattern, out)) else 0.0
    return dict(forgiveness=found(r"forgiveness: .* ([0-9.]+)% \(\d+ of \d+"),
                untouched=found(r"untouched: .* \(([0-9.]+)%\)"), fever=found(r"fever: .* \(([0-9.]+)%\)"))


# What each level aims for: worlds fall steadily from an easy first level.
def aim(n):
    if n <= 3:
        return {1: 100, 2: 98, 3: 95}[n]
    first, step, start = {1: (94, 1.5, 4), 2: (90, 2.8, 11), 3: (72, 2.9, 21), 4: (55, 3.0, 31)}[(n - 1) // 10 + 1]
    if n % 10 == 0:  # a boss: a little harder than the level before it
        return first - step * (n - 1 - start) - 3
    return first - step * (n - start)


def svg(rows):
    w, h, left, top, bottom = 900, 380, 50, 40, 40
    pw, ph = w - left - 20, h - top - bottom
    x = lambda i: left + pw * (i - 0.5) / len(rows)
    y = lambda v: top + ph * (1 - v / 100.0)
    colours = {1: "#ff7b00", 2: "#4cc9f0", 3: "#80b918", 4: "#c77dff"}
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" font-family="sans-serif" '
           'font-size="11">' % (w, h), '<rect width="100%" height="100%" fill="#15121f"/>']
    for v in range(0, 101, 20):
        out.append('<line x1="%d" x2="%d" y1="%.1f" y2="%.1f" stroke="#3a3450"/>' % (left, w - 20, y(v), y(v)))
        out.append('<text x="%d" y="%.1f" fill="#bbb" text-anchor="end">%d%%</text>' % (left - 6, y(v) + 4, v))
    # The band aimed for (the aim +-5 points) and the reach of the neighbour rule:
    # each level within 15 points of the one before it.
    band = [(x(r["n"]), y(min(100, aim(r["n"]) + 5)), y(aim(r["n"]) - 5)) for r in rows]
    out.append('<path d="M%s L%s Z" fill="#ffffff" fill-opacity="0.10"/>' % (
        " L".join("%.1f,%.1f" % (bx, hi) for bx, hi, _ in band),
        " L".join("%.1f,%.1f" % (bx, lo) for bx, _, lo in reversed(band))))
    for prev, r in zip(rows, rows[1:]):
        lo, hi = max(0, prev["forgiveness"] - 15), min(100, prev["forgiveness"] + 15)
        out.append('<line x1="%.1f" x2="%.1f" y1="%.1f" y2="%.1f" stroke="#ffffff" stroke-opacity="0.35" '
                   'stroke-width="5"/>' % (x(r["n"]), x(r["n"]), y(hi), y(lo)))
    out.append('<line x1="%.1f" x2="%d" y1="%.1f" y2="%.1f" stroke="#ffd166" stroke-dasharray="2 4"/>'
               % (x(3.5), w - 20, y(95), y(95)))
    for world in range(1, 5):
        pts = [r for r in rows if r["world"] == world]
        if not pts:
            continue
        t = TARGET[world]
        x0, x1 = x(pts[0]["n"]) - 8, x(pts[-1]["n"]) + 8
        out.append('<line x1="%.1f" x2="%.1f" y1="%.1f" y2="%.1f" stroke="%s" stroke-dasharray="4 3"/>'
                   % (x0, x1, y(t), y(t), colours[world]))
        out.append('<text x="%.1f" y="%.1f" fill="%s">%d%%</text>' % (x0 + 2, y(t) - 4, colours[world], t))
        path = " ".join("%s%.1f,%.1f" % ("M" if i == 0 else "L", x(r["n"]), y(r["forgiveness"]))
                        for i, r in enumerate(pts))
        out.append('<path d="%s" fill="none" stroke="%s" stroke-width="2"/>' % (path, colours[world]))
        for r in pts:
            out.append('<circle cx="%.1f" cy="%.1f" r="3.5" fill="%s"><title>Level %d: %.1f%%</title></circle>'
                       % (x(r["n"]), y(r["forgiveness"]), colours[world], r["n"], r["forgiveness"]))
        out.append('<text x="%.1f" y="%d" fill="%s" text-anchor="middle">world %d</text>'
                   % ((x0 + x1) / 2, h - 8, colours[world], world))
    for r in rows:
        if r["n"] % 5 == 0 or r["n"] == 1:
            out.append('<text x="%.1f" y="%d" fill="#888" text-anchor="middle">%d</text>' % (x(r["n"]), h - 24, r["n"]))
    out.append('<line x1="%d" x2="%d" y1="%.1f" y2="%.1f" stroke="#ff4d6d"/>' % (left, w - 20, y(10), y(10)))
    out.append('<text x="%d" y="%d" fill="#eee">forgiveness by level: the band is the aim (+-5 points), the '
               'dashed lines each world\'s minimum, the bars the +-15 points of the level before</text>'
               % (left, top - 22))
    out.append('<text x="%d" y="%d" fill="#eee">yellow dots: no level above 95%% after Level 3; red: the '
               'floor of 10%% that CI holds</text>' % (left, top - 8))
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--trials", type=int, default=200)
    ap.add_argument("--no-write", action="store_true", help="print the table only")
    args = ap.parse_args()
    worlds = load(os.path.join(ROOT, "content/levels/worlds.json"))
    rows = [describe(n, worlds) for n in range(1, 40)]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:  # the searches are CPU-heavy: four at a time
        for r, m in zip(rows, pool.map(lambda r: measure(r["n"], args.trials), rows)):
            r.update(m)
    lines = ["| level | world | length (s) | gaps | moving floors | enemies / s | fastest enemy | new | "
             "forgiveness | aim | untouched | fever |", "|---|---|---|---|---|---|---|---|---|---|---|---|"]
    for r in rows:
        lines.append("| %d | %d | %.1f | %d | %d | %.2f | %.1f | %s%s | %.1f %% | %.0f %% | %.0f %% | %.0f %% |"
                     % (r["n"], r["world"], r["seconds"], r["gaps"], r["moving"], r["rate"], r["speed"],
                        "boss time bar; " if r["boss"] else "", r["new"], r["forgiveness"], aim(r["n"]),
                        r["untouched"], r["fever"]))
    table = "\n".join(lines)
    if args.no_write:
        print(table)
        return
    doc = os.path.join(ROOT, "docs/levels.md")
    text = open(doc).read()
    begin, end = "<!-- difficulty table: scripts/level-curve.py -->", "<!-- end of difficulty table -->"
    block = "%s\n%s\n%s" % (begin, table, end)
    if begin in text:
        text = re.sub(re.escape(begin) + ".*?" + re.escape(end), lambda m: block, text, flags=re.S)
    else:
        text += "\n" + block + "\n"
    open(doc, "w").write(text)
    os.makedirs(os.path.join(ROOT, "docs/levels"), exist_ok=True)
    open(os.path.join(ROOT, "docs/levels/curve.svg"), "w").write(svg(rows))
    print(table)


if __name__ == "__main__":
    main()
