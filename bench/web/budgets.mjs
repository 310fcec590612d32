// The browser build's budgets, measured in headless chromium on this machine:
//   node bench/web/budgets.mjs [--runs N]
// (after scripts/web.sh, bench/web/build-bare.sh and `npm ci` in tests/web).
//  - download: what the page fetches before the first playable level, and the
//    whole game, compressed as a static host serves it (gzip -9, brotli);
//  - navigation to the first frame, split into download, compile and content;
//  - "Level 1"'s frame rate against the bare WebGL 2 page in the same browser;
//  - the JS heap and wasm memory after a played "Level 1".
// Figures, not pass/fail: the budgets are printed beside them.
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { extname, join, relative } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import * as lib from '../../tests/web/lib.mjs';
import { serveStatic } from '../../tests/web/server.mjs';

const runs = Number(process.argv[process.argv.indexOf('--runs') + 1]) || 5;
const bareRoot = process.env.EB_BARE_DIR ?? join(lib.repo, 'build/web-bare');
const media = new Set(['.png', '.jpg', '.jpeg', '.webp', '.ogg', '.mp3', '.mp4', '.webm', '.woff2']);
const MB = (b) => `${(b / 1e6).toFixed(2)} MB`;
const ms = (t) => `${t.toFixed(0)} ms`;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

for (const [what, dir] of [
  ['the page (scripts/web.sh)', lib.webRoot],
  ['the bare page (bench/web/build-bare.sh)', bareRoot],
])
  if (!existsSync(join(dir, 'index.html'))) {
    console.error(`budgets: no ${what} at ${dir}`);
    process.exit(1);
  }

// ---- sizes -------------------------------------------------------------------

// Every file as a host sends it: pictures, sound and video as they are, the rest compressed.
function sizes(root) {
  const table = new Map();
  const walk = (dir) => {
    for (const name of readdirSync(dir)) {
      const path = join(dir, name);
      if (statSync(path).isDirectory()) walk(path);
      else {
        const raw = readFileSync(path);
        const packed = !media.has(extname(name).toLowerCase());
        table.set(`/${relative(root, path)}`, {
          raw: raw.length,
          gzip: packed ? gzipSync(raw, { level: 9 }).length : raw.length,
          brotli: packed
            ? brotliCompressSync(raw, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length
            : raw.length,
        });
      }
    }
  };
  walk(root);
  return table;
}
const sum = (rows, key) => rows.reduce((a, r) => a + r[key], 0);

// ---- page instrumentation ----------------------------------------------------

// Before the page's own scripts: when wasm compiles, when the first frame is
// drawn, and every wasm memory, so its size can be read later.
const probe = () => {
  const eb = (window.__eb = { compile: [], firstDraw: undefined, firstFrameLine: undefined, memories: [] });
  const timed = (name) => {
    const f = WebAssembly[name];
    if (!f) return;
    WebAssembly[name] = async function (...args) {
      const t0 = performance.now();
      const r = await f.apply(this, args);
      eb.compile.push([t0, performance.now()]);
      const exports = r.instance?.exports ?? r.exports;
      for (const v of Object.values(exports ?? {})) if (v instanceof WebAssembly.Memory) eb.memories.push(v);
      return r;
    };
  };
  timed('instantiateStreaming');
  timed('instantiate');
  const Memory = WebAssembly.Memory;
  WebAssembly.Memory = function (d) {
    const m = new Memory(d);
    eb.memories.push(m);
    return m;
  };
  WebAssembly.Memory.prototype = Memory.prototype;
  const proto = WebGL2RenderingContext.prototype;
  for (const m of ['drawArrays', 'drawElements', 'drawArraysInstanced', 'drawElementsInstanced']) {
    const f = proto[m];
    proto[m] = function (...a) {
      eb.firstDraw ??= performance.now();
      return f.apply(this, a);
    };
  }
  for (const m of ['log', 'info', 'warn', 'error']) {
    const f = console[m];
    console[m] = function (...a) {
      if (eb.firstFrameLine === undefined && /First frame presented/.test(String(a[0])))
        eb.firstFrameLine = performance.now();
      return f.apply(this, a);
    };
  }
};

const fastArgs = ['--disable-frame-rate-limit', '--disable-gpu-vsync'];

// ---- navigation to the first frame ---------------------------------------------

async function navigation(server) {
  const browser = await lib.launch([], lib.screen);
  try {
    const g = await lib.openPage(browser);
    await g.page.evaluateOnNewDocument(probe);
    await g.page.goto(new URL('index.html', server.url).href, { waitUntil: 'load' });
    await g.page.waitForFunction(() => window.__eb.firstFrameLine ?? window.__eb.firstDraw, { timeout: 60000 });
    return await g.page.evaluate(() => {
      // The page's own marks where it has them; else what the probe saw.
      const mark = (name) => performance.getEntriesByName(name, 'mark')[0]?.startTime;
      const eb = window.__eb;
      const code = performance
        .getEntriesByType('resource')
        .filter((e) => /\.(js|wasm)$/.test(new URL(e.name).pathname))
        .concat(performance.getEntriesByType('navigation'));
      const downloaded = mark('eb-wasm-downloaded') ?? Math.max(...code.map((e) => e.responseEnd));
      const compiled =
        mark('eb-wasm-compiled') ?? (eb.compile.length ? Math.max(...eb.compile.map((c) => c[1])) : downloaded);
      const first = mark('eb-first-frame') ?? eb.firstFrameLine ?? eb.firstDraw;
      // Compiling starts while the code streams in: what is left after the download is the compile's own.
      const compile = Math.max(0, compiled - downloaded);
      const content = Math.max(0, (mark('eb-content-loaded') ?? first) - downloaded - compile);
      return { download: downloaded, compile, content, scene: first - downloaded - compile - content, first };
    });
  } finally {
    await browser.close();
  }
}

// ---- frame rate and memory -----------------------------------------------------------

// Frames per second of the bare page, over `seconds` after it has warmed up.
async function bareFps(browser, server, seconds) {
  const g = await lib.openPage(browser);
  await g.page.goto(new URL('index.html', server.url).href, { waitUntil: 'load' });
  await g.page.waitForFunction(() => window.Module?.bareFrames > 30, { timeout: 60000 });
  const fps = await g.page.evaluate(async (s) => {
    const f0 = Module.bareFrames, t0 = performance.now();
    await new Promise((ok) => setTimeout(ok, s * 1000));
    return ((Module.bareFrames - f0) * 1000) / (performance.now() - t0);
  }, seconds);
  await g.page.close();
  return fps;
}

// Level 1 from its recorded start: before the first press, one stepped frame
// per animation frame (as the bare page draws), then the rest of the
// recording by touch to the win. The frame rate, and the memory at the end.
async function levelFps(browser, server, r) {
  const g = await lib.openPage(browser);
  await g.page.evaluateOnNewDocument(probe);
  await g.page.goto(lib.gameUrl(server.url, { seed: r.seed, dt: r.dt, scene: r.scene }), { waitUntil: 'load' });
  await lib.waitReady(g.page);
  const free = r.taps[0].frame - 1;
  await lib.step(g.page, 30); // the level's first frames load what it shows
  const fps = await g.page.evaluate(
    (hook, n) =>
      new Promise((ok) => {
        const h = eval(hook);
        let done = 0;
        const t0 = performance.now();
        const tick = () => {
          h.step(1);
          if (++done < n) requestAnimationFrame(tick);
          else ok((n * 1000) / (performance.now() - t0));
        };
        requestAnimationFrame(tick);
      }),
    lib.hook,
    free - 30,
  );
  await lib.playTaps(g, r.taps.map((t) => ({ ...t, frame: t.frame - free })), r.frames - free);
  const won = g.log.some((l) => /The Level is Completed$/.test(l));
  const heap = await g.cdp.send('Runtime.getHeapUsage');
  const wasm = await g.page.evaluate(() => Math.max(0, ...window.__eb.memories.map((m) => m.buffer.byteLength)));
  await g.page.close();
  return { fps, won, heap: heap.usedSize, heapTotal: heap.totalSize, wasm };
}

// ---- the first playable level's download ---------------------------------------

async function firstLevelDownload(table) {
  const server = await serveStatic(lib.webRoot);
  const browser = await lib.launch([], lib.screen);
  try {
    const walk = lib.desktopWalk(['CONFIRM CHOICES', 'TAP TO PLAY', 'GOT IT', 'SKIP', 'START', 'PLAY', 'NEXT'], (s) =>
      s.includes('Level 1'),
    );
    const g = await lib.openPage(browser);
    // What the page itself asked for (the service worker's offline copy goes on behind it).
    const asked = new Set();
    g.page.on('requestfinished', (q) => {
      const u = new URL(q.url());
      if (u.origin === new URL(server.url).origin) asked.add(u.pathname.replace(/\/$/, '/index.html'));
    });
    await g.page.goto(lib.gameUrl(server.url, { dt: lib.kDt }), { waitUntil: 'load' });
    await lib.waitReady(g.page);
    await lib.playTaps(g, walk.taps, walk.frames + 60);
    if (!lib.scenesIn(g.log).includes('Level 1')) throw new Error('the walk did not reach Level 1 in the page');
    const paths = [...asked];
    const rows = paths.map((p) => table.get(p)).filter(Boolean);
    return { files: rows.length, gzip: sum(rows, 'gzip'), brotli: sum(rows, 'brotli') };
  } finally {
    await browser.close();
    await server.close();
  }
}

// ---- report --------------------------------------------------------------------

const table = sizes(lib.webRoot);
const all = [...table.values()];
console.log(
  `whole game: ${table.size} files, ${MB(sum(all, 'raw'))} raw, ${MB(sum(all, 'gzip'))} gzip, ` +
    `${MB(sum(all, 'brotli'))} brotli (budget 25 MB)`,
);
const first = await firstLevelDownload(table);
console.log(
  `before the first playable level: ${first.files} files, ${MB(first.gzip)} gzip, ${MB(first.brotli)} brotli (budget 8 MB)`,
);

const site = await serveStatic(lib.webRoot);
const bare = await serveStatic(bareRoot);
try {
  const navs = [];
  for (let i = 0; i < runs; ++i) navs.push(await navigation(site));
  // The run of the median first frame, with its own parts.
  const mid = navs.find((n) => n.first === median(navs.map((x) => x.first)));
  console.log(
    `navigation to the first frame (median of ${runs}): ${ms(mid.first)} = download ${ms(mid.download)}` +
      ` + compile ${ms(mid.compile)} + content load ${ms(mid.content)} + first scene ${ms(mid.scene)} (budget 2000 ms)`,
  );

  const r = lib.readReplay(join(lib.repo, 'tests/replays/level1.replay'));
  const browser = await lib.launch(fastArgs, lib.screen);
  try {
    const rounds = [];
    for (let i = 0; i < 2; ++i) rounds.push({ bare: await bareFps(browser, bare, 4), level: await levelFps(browser, site, r) });
    const bestBare = Math.max(...rounds.map((x) => x.bare));
    const best = rounds.reduce((a, x) => (x.level.fps > a.level.fps ? x : a)).level;
    console.log(
      `Level 1: ${best.fps.toFixed(1)} fps, bare page ${bestBare.toFixed(1)} fps, ratio ${(best.fps / bestBare).toFixed(2)}` +
        ` (budget 0.8)${best.won ? '' : ' (the replay did not win: the figure is of a lost run)'}`,
    );
    console.log(`after a played Level 1: JS heap ${MB(best.heap)} used of ${MB(best.heapTotal)}, wasm memory ${MB(best.wasm)}`);
  } finally {
    await browser.close();
  }
} finally {
  await site.close();
  await bare.close();
}
