// What the browser tests and the budgets share: Debian's chromium headless
// with WebGL 2 on SwiftShader, the page's test hook, touches on the canvas,
// and the desktop game as the reference for the same presses.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

export const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const webRoot = process.env.EB_WEB_DIR ?? join(repo, 'build/web');
export const desktopExe = process.env.EB_EMBERBALL_EXE ?? join(repo, 'build/release/emberball');
// The game's screen, in the pixels taps and the UI dump are given in.
export const screen = { width: 1280, height: 720 };

export function findChromium() {
  for (const c of [process.env.CHROMIUM, process.env.CHROME_PATH, '/usr/bin/chromium', '/usr/bin/chromium-browser'])
    if (c && existsSync(c)) return c;
  return null;
}

// A browser on a new, empty profile, with `extra` flags, its page `view`
// CSS pixels large; `close()` also removes the profile. The tests play in a
// small window (what they check does not depend on its size, and software
// rendering of a large one is most of their time); the budgets take the
// game's own size.
export const testView = { width: 640, height: 360 };
export async function launch(extra = [], view = testView) {
  const executablePath = findChromium();
  if (!executablePath) throw new Error('no chromium: install Debian\'s chromium or set CHROMIUM');
  const profile = mkdtempSync(join(tmpdir(), 'eb-chromium-'));
  const args = [
    '--headless=new',
    '--disable-gpu',
    '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--no-first-run',
    '--disable-quic',
    // Frames are stepped by the test, never throttled behind its back.
    '--disable-background-timer-throttling',
    '--disable-renderer-backgrounding',
    '--autoplay-policy=no-user-gesture-required',
    `--window-size=${view.width},${view.height}`,
  ];
  args.push(...extra);
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath,
    headless: true,
    userDataDir: profile,
    args,
    defaultViewport: { ...view, hasTouch: true, isMobile: false },
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close().catch(() => {});
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// A page that keeps its console: every line as the game logged it, and
// whatever went wrong in the page (an abort, an uncaught error).
export async function openPage(browser) {
  const page = await browser.newPage();
  const log = [];
  const faults = [];
  page.on('console', (m) => {
    const text = m.text();
    log.push(text);
    if (/^(Aborted\(|RuntimeError|exception thrown)/.test(text)) faults.push(text);
  });
  page.on('pageerror', (e) => faults.push(`page error: ${e.message}`));
  page.on('crash', () => faults.push('the page crashed'));
  // A link the game opens comes up in a tab of its own: noted, closed, and
  // the player is back in the game, as after a look at the page.
  const links = [];
  browser.on('targetcreated', async (t) => {
    if (t.type() !== 'page' || t.opener() !== page.target()) return;
    links.push(t.url());
    const tab = await t.page();
    await tab?.close().catch(() => {});
    await page.bringToFront().catch(() => {});
  });
  const cdp = await page.createCDPSession();
  return { page, log, faults, cdp, links };
}

// The page's test hook (docs/web.md): with ?test=1 the page draws only
// when stepped, at the frame time given as ?dt=.
export const hook = '(window.emberballTest ?? window.Module?.emberball?.test)';

export function gameUrl(base, params = {}) {
  const u = new URL('index.html', base);
  u.searchParams.set('test', '1');
  for (const [k, v] of Object.entries(params)) if (v !== undefined) u.searchParams.set(k, String(v));
  return u.href;
}

// Until the game has started (Module.emberball.ready).
export async function waitReady(page, timeoutMs = 90000) {
  await page.waitForFunction(`!!${hook}`, { timeout: timeoutMs });
  const started = await page.evaluate(
    `Promise.race([Promise.resolve(${hook}.ready ?? window.Module?.emberball?.ready).then(() => true),
                   new Promise((ok) => setTimeout(() => ok(false), ${timeoutMs}))])`,
  );
  if (!started) throw new Error(`the game did not start within ${timeoutMs / 1000} s`);
}

export async function step(page, frames) {
  if (frames > 0) await page.evaluate(`Promise.resolve(${hook}.step(${Number(frames)}))`);
}

// The page's stored copy of a file of its data folder (null: none): through
// the hook's readFile where there is one, else the IndexedDB record whose
// key names the file and holds its bytes (`contents`).
export async function pageFile(page, name) {
  const bytes = await page.evaluate(
    async (hookText, name) => {
      const h = eval(hookText);
      if (h.readFile) {
        const b = await h.readFile(name);
        return b ? Array.from(b) : null;
      }
      const request = (r) => new Promise((ok, fail) => ((r.onsuccess = () => ok(r.result)), (r.onerror = fail)));
      for (const { name: dbName } of await indexedDB.databases()) {
        const db = await request(indexedDB.open(dbName));
        try {
          for (const store of db.objectStoreNames) {
            const os = db.transaction(store).objectStore(store);
            const keys = await request(os.getAllKeys());
            for (const key of keys) {
              if (typeof key !== 'string' || !(key === name || key.endsWith(`/${name}`))) continue;
              const v = await request(os.get(key));
              const c = v?.contents ?? v;
              if (c instanceof Uint8Array || c instanceof ArrayBuffer) return Array.from(new Uint8Array(c));
            }
          }
        } finally {
          db.close();
        }
      }
      return null;
    },
    hook,
    name,
  );
  return bytes ? Buffer.from(bytes) : null;
}

// Where a point of the game's screen is on the page: the canvas letterboxes
// the game's aspect inside its box.
async function pagePoint(page, x, y) {
  return page.evaluate(
    (hookText, x, y, W, H) => {
      const at = eval(hookText)?.at?.(x, y);
      if (at) return { x: at.clientX, y: at.clientY };
      const c = document.querySelector('canvas');
      const r = c.getBoundingClientRect();
      const s = Math.min(r.width / W, r.height / H);
      return { x: r.left + (r.width - W * s) / 2 + x * s, y: r.top + (r.height - H * s) / 2 + y * s };
    },
    hook,
    x,
    y,
    screen.width,
    screen.height,
  );
}

// A finger down on frame `frame` and up after it, as real touch events.
export async function touch(cdp, page, x, y, phase) {
  const p = await pagePoint(page, x, y);
  const type = phase === 'down' ? 'touchStart' : 'touchEnd';
  await cdp.send('Input.dispatchTouchEvent', {
    type,
    touchPoints: phase === 'down' ? [{ x: p.x, y: p.y, id: 1, radiusX: 4, radiusY: 4, force: 1 }] : [],
  });
}

// Plays `taps` ([{frame, x, y}], frames counted from 1) for `frames` frames:
// each finger goes down before its frame and comes up after it.
export async function playTaps({ page, cdp }, taps, frames) {
  let done = 0;
  for (const t of [...taps].sort((a, b) => a.frame - b.frame)) {
    await step(page, t.frame - 1 - done);
    await touch(cdp, page, t.x, t.y, 'down');
    await step(page, 1);
    await touch(cdp, page, t.x, t.y, 'up');
    done = t.frame;
  }
  await step(page, frames - done);
}

export function scenesIn(lines) {
  return lines.flatMap((l) => {
    const m = /scene started: (.*)$/.exec(l);
    return m ? [m[1]] : [];
  });
}

export function readReplay(file) {
  const r = { seed: 0, dt: 1 / 60, scene: '', frames: 0, taps: [] };
  for (const line of readFileSync(file, 'utf8').split('\n')) {
    const [key, ...rest] = line.trim().split(' ');
    if (key === 'seed') r.seed = Number(rest[0]);
    else if (key === 'dt') r.dt = rest[0];
    else if (key === 'scene') r.scene = rest.join(' ');
    else if (key === 'frames') r.frames = Number(rest[0]);
    // A press has no point: the middle of the screen, where a one-touch game takes it.
    else if (key === 'press') r.taps.push({ frame: Number(rest[0]), x: screen.width / 2, y: screen.height / 2 });
    else if (key === 'tap') r.taps.push({ frame: Number(rest[0]), x: Number(rest[1]), y: Number(rest[2]) });
  }
  return r;
}

// ---- the desktop game as the reference ---------------------------------------

export const kDt = '0.0166666667';
const kReaction = 36; // frames a player takes to see a button and press it

function desktopArgs(taps, frames, data) {
  const args = ['--headless', '--dt', kDt, '--log-level', 'info', '--data-dir', data, '--frames', String(frames)];
  if (taps.length) args.push('--tap-at', taps.map((t) => `${t.frame}:${t.x},${t.y}`).join(','));
  return args;
}

// One headless desktop run from launch with these taps, in a fresh data
// folder (or, with `keep`, the one left there): what it printed and logged.
export function desktopRun(taps, frames, data, extra = [], keep = false) {
  if (!keep) rmSync(data, { recursive: true, force: true });
  const args = [...desktopArgs(taps, frames, data), ...extra];
  const r = spawnSync(desktopExe, args, { encoding: 'utf8', maxBuffer: 64 << 20 });
  if (r.status !== 0) throw new Error(`${desktopExe} ${args.join(' ')} exited ${r.status}: ${r.stderr}`);
  const ui = [];
  for (const line of r.stdout.split('\n')) {
    const m = /^ui "(.*?)" (-?\d+) (-?\d+) (\d+) (\d+) "(.*)"$/.exec(line);
    if (m) ui.push({ path: m[1], x: +m[2], y: +m[3], w: +m[4], h: +m[5], label: m[6] });
  }
  return { ui, log: r.stderr.split('\n') };
}

// As the desktop's first-session walk: every reaction time, the first of
// `obvious` (labels, in the order a player looks for them) on screen is
// pressed in its middle, until `done(scenes, taps)`. A button just pressed
// that stays while its screen fades is not pressed again.
export function desktopWalk(obvious, done, limit = 40 * 60) {
  const data = mkdtempSync(join(tmpdir(), 'eb-walk-'));
  try {
    const taps = [];
    let lastScene = '';
    for (let f = kReaction; f < limit; f += kReaction) {
      const run = desktopRun(taps, f, data, ['--dump-ui']);
      const scenes = scenesIn(run.log);
      if (done(scenes, taps)) return { taps, frames: f };
      const scene = scenes.at(-1);
      for (const label of obvious) {
        const w = run.ui.find((u) => u.label === label);
        if (!w) continue;
        const last = taps.at(-1);
        if (last && last.label === label && scene === lastScene && f - last.frame < 3 * kReaction) break;
        lastScene = scene;
        taps.push({ frame: f + 1, x: Math.round(w.x + w.w / 2), y: Math.round(w.y + w.h / 2), label });
        break;
      }
    }
    throw new Error(`the desktop walk got nowhere (pressed ${taps.map((t) => `${t.label} @${t.frame}`)})`);
  } finally {
    rmSync(data, { recursive: true, force: true });
  }
}
