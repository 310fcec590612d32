// The browser build's tests: the page from build/web/ on a local server, in
// Debian's chromium, driven by touches. Each case gets a fresh profile.
//   node run.mjs [NAME-FILTER]
// Exits 0 and says why when there is no page or no browser to test with.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import * as lib from './lib.mjs';
import { serveAds, serveStatic } from './server.mjs';
import { cases as videoCases } from './video.mjs';

const obvious = ['CONFIRM CHOICES', 'TAP TO PLAY', 'GOT IT', 'SKIP', 'START', 'PLAY', 'NEXT'];
const completed = /(^|\] )The Level is Completed$/;
const has = (log, re) => log.some((l) => re.test(l));

// Byte for byte, saying where two files part.
function sameBytes(got, want, what) {
  if (!got) assert.fail(`${what}: the page stored no such file`);
  if (Buffer.compare(got, want) === 0) return;
  let at = 0;
  while (at < got.length && at < want.length && got[at] === want[at]) ++at;
  assert.fail(`${what}: ${got.length} bytes against the desktop's ${want.length}, first difference at byte ${at}`);
}

// A fresh browser on the served page; `fn` gets the page and the server.
async function withGame(server, params, fn) {
  const browser = await lib.launch();
  try {
    const g = await lib.openPage(browser);
    await g.page.goto(lib.gameUrl(server.url, params), { waitUntil: 'load' });
    await lib.waitReady(g.page);
    await fn(g, browser);
    assert.deepEqual(g.faults, [], 'the page went wrong');
  } finally {
    await browser.close();
  }
}

async function replay(server, name, check) {
  const r = lib.readReplay(join(lib.repo, 'tests/replays', `${name}.replay`));
  await withGame(server, { seed: r.seed, dt: r.dt, scene: r.scene }, async (g) => {
    await lib.playTaps(g, r.taps, r.frames);
    check(g.log);
  });
}

// Bad VAST answers, as the desktop's ad tests serve them; each leaves the house ads.
const inlineVast = (base, media = 'video/mp4') =>
  `<?xml version="1.0"?><VAST version="4.2"><Ad id="a"><InLine><AdSystem>t</AdSystem><AdTitle>t</AdTitle>` +
  `<Impression><![CDATA[${base}/track/impression]]></Impression><Error><![CDATA[${base}/track/error?code=[ERRORCODE]]]></Error>` +
  `<Creatives><Creative><Linear><Duration>00:00:02</Duration><MediaFiles><MediaFile delivery="progressive" ` +
  `type="${media}" width="640" height="360"><![CDATA[${base}/media/ad]]></MediaFile></MediaFiles></Linear></Creative>` +
  `</Creatives></InLine></Ad></VAST>`;
const wrapper = (next) =>
  `<VAST version="3.0"><Ad id="w"><Wrapper><AdSystem>w</AdSystem><VASTAdTagURI><![CDATA[${next}]]></VASTAdTagURI>` +
  `<Impression><![CDATA[x]]></Impression><Creatives/></Wrapper></Ad></VAST>`;
const xml = (body) => ({ type: 'application/xml', body });
const hostileAds = [
  { name: '500', answer: () => ({ status: 500 }) },
  { name: 'not XML', answer: () => xml('<<<\x01\x02') },
  { name: 'cut short', answer: (b) => xml(inlineVast(b).slice(0, 300)) },
  { name: '2 MiB of XML', answer: () => xml(`<VAST version="4.0">${' '.repeat(2 << 20)}</VAST>`) },
  { name: 'wrapper loop', answer: (b) => xml(wrapper(`${b}/vast/loop`)) },
  { name: 'redirect to a file', answer: () => ({ status: 302, headers: { Location: 'file:///etc/passwd' } }) },
  { name: 'never answers in time', answer: () => ({ delayMs: 60000, ...xml('<VAST version="4.0"/>') }) },
  { name: 'creative does not decode', answer: (b, path) => (path.startsWith('/media/') ? { type: 'video/mp4', body: 'GIF89a not really' } : xml(inlineVast(b))) },
  { name: 'no playable media', answer: (b) => xml(inlineVast(b, 'application/x-shockwave-flash')) },
  { name: 'unknown version', answer: () => xml('<VAST version="7.0"><Ad/></VAST>') },
  { name: 'no CORS header', answer: (b) => ({ cors: false, ...xml(inlineVast(b)) }) },
];

const cases = [
  // The committed replays: the first level, one of each world, the boss's defeat.
  ...['level1', 'level11', 'level21', 'level31'].map((name) => ({
    name: `replay ${name}`,
    run: (s) => replay(s, name, (log) => assert.ok(has(log, completed), `${name} was not completed`)),
  })),
  {
    name: 'replay level40-win',
    run: (s) =>
      replay(s, 'level40-win', (log) => {
        assert.ok(has(log, /BOSS IS DEAD$/), 'the boss did not die');
        assert.ok(has(log, /Boss Has Exploded$/), 'the death scene did not play');
        assert.ok(lib.scenesIn(log).includes('EndCredits'), 'the credits were not reached');
        assert.ok(!has(log, /The Game is Over$/), 'the ball died');
      }),
  },
  {
    // A new player's way from the splash to Level 1, pressed where the desktop
    // shows the buttons: the same scenes start, in the same order.
    name: 'first session to Level 1',
    run: async (s) => {
      const walk = lib.desktopWalk(obvious, (scenes) => scenes.includes('Level 1'));
      const frames = walk.frames + 60;
      const want = lib.scenesIn(lib.desktopRun(walk.taps, frames, tmp('walk')).log);
      for (const scene of ['Splash', 'Start', 'Level 1']) assert.ok(want.includes(scene), `desktop: ${want}`);
      await withGame(s, { dt: lib.kDt }, async (g) => {
        await lib.playTaps(g, walk.taps, frames);
        assert.deepEqual(lib.scenesIn(g.log), want);
      });
    },
  },
  {
    // The Black Ball's link unlocks it: the page's save file is the desktop's,
    // byte for byte, and a reload keeps the purchase and the progress (what
    // the desktop keeps when it starts again on the same folder).
    name: 'store purchase survives a reload',
    run: async (s) => {
      const walk = lib.desktopWalk(['CONFIRM CHOICES', 'STORE', 'OPEN'], (sc, taps) => taps.length === 3);
      const frames = walk.frames + 60;
      const data = tmp('store');
      lib.desktopRun(walk.taps.slice(0, 2), frames, data);
      const before = existsSync(join(data, 'shop.kelm')) ? readFileSync(join(data, 'shop.kelm')) : null;
      lib.desktopRun(walk.taps, frames, data);
      const want = readFileSync(join(data, 'shop.kelm'));
      assert.notDeepEqual(want, before, 'the desktop bought nothing');
      const kept = prefValues(readFileSync(join(data, 'prefs.json')));
      lib.desktopRun([], 30, data, [], true);
      const again = prefValues(readFileSync(join(data, 'prefs.json')));
      const moving = Object.keys(kept).filter((k) => JSON.stringify(kept[k]) !== JSON.stringify(again[k]));
      await withGame(s, { dt: lib.kDt }, async (g) => {
        await lib.playTaps(g, walk.taps, frames);
        sameBytes(await lib.pageFile(g.page, 'shop.kelm'), want, 'shop.kelm');
        const prefs = prefValues(await lib.pageFile(g.page, 'prefs.json'));
        await g.page.goto(g.page.url(), { waitUntil: 'load' });
        await lib.waitReady(g.page);
        await lib.step(g.page, 30);
        sameBytes(await lib.pageFile(g.page, 'shop.kelm'), want, 'shop.kelm after a reload');
        const after = prefValues(await lib.pageFile(g.page, 'prefs.json'));
        for (const k of moving) delete prefs[k], delete after[k];
        assert.deepEqual(after, prefs, 'the progress was lost');
      });
    },
  },
  {
    name: 'offline reload starts from the service worker',
    run: async () => {
      const local = await serveStatic(lib.webRoot);
      let stopped = false;
      try {
        await withGame(local, {}, async (g) => {
          // Active (it has what the game needs) and in control of the page,
          // which a worker that does not claim open pages takes at a reload.
          const active = () =>
            g.page.evaluate(() =>
              Promise.race([
                navigator.serviceWorker.ready.then(() => !!navigator.serviceWorker.controller),
                new Promise((ok) => setTimeout(() => ok(null), 30000)),
              ]),
            );
          let controlled = await active();
          assert.notEqual(controlled, null, 'the page registered no service worker within 30 s');
          if (!controlled) {
            await g.page.goto(g.page.url(), { waitUntil: 'load' });
            await lib.waitReady(g.page);
            controlled = await active();
          }
          assert.ok(controlled, 'the service worker does not control the page');
          // Its copy of the whole site is made behind the game.
          const copied = /Offline copy complete/;
          for (let i = 0; i < 600 && !has(g.log, copied); ++i) {
            await lib.step(g.page, 6); // the game plays on meanwhile
            await new Promise((ok) => setTimeout(ok, 100));
          }
          assert.ok(has(g.log, copied), `the offline copy was not completed within a minute: ${g.log.filter((l) => /Service|Offline|Storage/.test(l))}`);
          await local.close();
          stopped = true;
          g.log.length = 0;
          await g.page.goto(g.page.url(), { waitUntil: 'load' });
          await lib.waitReady(g.page);
          await lib.step(g.page, 30);
          assert.ok(lib.scenesIn(g.log).includes('Splash'), `offline, no game: ${g.log.slice(-5)}`);
        });
      } finally {
        if (!stopped) await local.close();
      }
    },
  },
  // Each bad answer leaves the page playing: the page runs at its own pace
  // (a stepped page shows no real ads), every placement's request fails
  // once in the log, and the game's frames go on.
  ...hostileAds.map((c) => ({
    name: `hostile ad: ${c.name}`,
    run: async (s) => {
      let base = '';
      const ads = await serveAds((req) => c.answer(base, new URL(req.url, 'http://x').pathname));
      base = ads.url;
      try {
        await hostileAdsLeavePlaying(s, `${ads.url}/vast/{placement}`);
        assert.ok(ads.hits.some((h) => h.startsWith('/vast/video')), 'the page never asked the ad server');
      } finally {
        await ads.close();
      }
    },
  })),
  // Video creatives in a <video> element over the canvas.
  ...videoCases,
];

async function hostileAdsLeavePlaying(server, adServer) {
  const browser = await lib.launch();
  try {
    const g = await lib.openPage(browser);
    const u = new URL('index.html', server.url);
    u.searchParams.set('ad-server', adServer);
    await g.page.goto(u.href, { waitUntil: 'load' });
    await lib.waitReady(g.page);
    const refused = /(^|\] )Ads: video: /;
    for (let i = 0; i < 300 && !has(g.log, refused); ++i) await new Promise((ok) => setTimeout(ok, 100));
    assert.ok(has(g.log, refused), `no failed ad request was logged: ${g.log.filter((l) => /Ads/.test(l))}`);
    assert.equal(g.log.filter((l) => refused.test(l)).length, 1, 'the failure was logged more than once');
    const frame = () => g.page.evaluate(`${lib.hook}.frame()`);
    const before = await frame();
    await new Promise((ok) => setTimeout(ok, 1000));
    assert.ok((await frame()) > before, 'the game stopped after the ad answer');
    assert.deepEqual(g.faults, [], 'the page went wrong');
  } finally {
    await browser.close();
  }
}

const prefValues = (bytes) => (bytes ? JSON.parse(bytes.toString('utf8')).values : {});

const temps = [];
function tmp(name) {
  const d = mkdtempSync(join(tmpdir(), `eb-web-${name}-`));
  temps.push(d);
  return d;
}

function skip(why) {
  if (process.env.EB_WEB_REQUIRED) {
    console.log(`web tests cannot run: ${why}`);
    process.exit(1);
  }
  console.log(`web tests skipped: ${why}`);
  process.exit(0);
}

if (!existsSync(join(lib.webRoot, 'index.html'))) skip(`no page at ${lib.webRoot} (scripts/web.sh builds it)`);
if (!lib.findChromium()) skip('no chromium (apt-get install chromium)');
if (!existsSync(lib.desktopExe)) skip(`no desktop game at ${lib.desktopExe} to compare with`);

const filter = process.argv[2] ?? '';
const server = await serveStatic(lib.webRoot);
let failed = 0;
try {
  for (const c of cases.filter((c) => c.name.includes(filter))) {
    const t0 = Date.now();
    try {
      await c.run(server);
      console.log(`ok   ${c.name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
    } catch (e) {
      ++failed;
      console.log(`FAIL ${c.name}: ${e.message}`);
    }
  }
} finally {
  await server.close();
  for (const d of temps) rmSync(d, { recursive: true, force: true });
}
console.log(failed ? `${failed} web test(s) failed` : 'web tests passed');
process.exit(failed ? 1 : 0);
