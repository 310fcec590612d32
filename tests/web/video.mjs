// A VAST video creative in the page: a short WebM from a local ad server
// plays in a <video> element over the canvas, ends by itself or is skipped,
// and the game goes on. Exports its cases as run.mjs lists them; also
// runnable by itself: node video.mjs
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import * as lib from './lib.mjs';
import { serveAds, serveStatic } from './server.mjs';

// 6 s of test picture and a tone, VP8 and Vorbis, made once per run.
function makeWebm() {
  const dir = mkdtempSync(join(tmpdir(), 'eb-video-'));
  const file = join(dir, 'ad.webm');
  const r = spawnSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-f', 'lavfi', '-i', 'testsrc2=size=320x180:rate=30',
    '-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=48000', '-t', '6', '-c:v', 'libvpx', '-b:v', '200k',
    '-c:a', 'libvorbis', '-y', file]);
  if (r.status !== 0) throw new Error(`ffmpeg could not make the test video: ${r.stderr}`);
  const bytes = readFileSync(file);
  rmSync(dir, { recursive: true, force: true });
  return bytes;
}

const vast = (base, skip) =>
  `<?xml version="1.0"?><VAST version="4.2"><Ad id="v"><InLine><AdSystem>t</AdSystem><AdTitle>t</AdTitle>` +
  `<Impression><![CDATA[${base}/track/impression]]></Impression><Creatives><Creative><Linear` +
  (skip ? ` skipoffset="00:00:01"` : '') + `><Duration>00:00:06</Duration><TrackingEvents>` +
  ['start', 'firstQuartile', 'midpoint', 'thirdQuartile', 'complete', 'skip']
    .map((e) => `<Tracking event="${e}"><![CDATA[${base}/track/${e}]]></Tracking>`).join('') +
  `</TrackingEvents><MediaFiles><MediaFile delivery="progressive" type="video/webm" width="320" height="180">` +
  `<![CDATA[${base}/media/ad.webm]]></MediaFile></MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>`;

// Where the world 1 menu's "WATCH AD +100" button is, in the game's 1280x720.
const watchAd = { x: 186, y: 548 };
const skipButton = { x: 1280 - 140, y: 720 - 75 };

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
async function until(what, f, ms = 30000) {
  for (const end = Date.now() + ms; Date.now() < end; await sleep(100)) if (await f()) return;
  throw new Error(`timed out waiting for ${what}`);
}

async function tapAt(g, p) {
  await lib.touch(g.cdp, g.page, p.x, p.y, 'down');
  await sleep(50);
  await lib.touch(g.cdp, g.page, p.x, p.y, 'up');
}

async function playAd(server, { skip, shot }) {
  const webm = makeWebm();
  let base = '';
  const ads = await serveAds((req) => {
    const path = new URL(req.url, 'http://x').pathname;
    if (path.startsWith('/media/')) return { type: 'video/webm', body: webm };
    if (path.startsWith('/track/')) return { status: 204 };
    return { type: 'application/xml', body: vast(base, skip) };
  });
  base = ads.url;
  const browser = await lib.launch();
  try {
    const g = await lib.openPage(browser);
    const u = new URL('index.html', server.url);
    u.searchParams.set('scene', 'MainMenuW1');
    u.searchParams.set('ad-server', `${ads.url}/vast/{placement}`);
    await g.page.goto(u.href, { waitUntil: 'load' });
    await lib.waitReady(g.page);
    await until('the creative to be fetched', () => ads.hits.some((h) => h.startsWith('/media/')));
    await sleep(1500); // probed on the ad's worker
    const video = () => g.page.evaluate(`(() => { const v = document.querySelector('video');
      return v ? {t: v.currentTime, ended: v.ended, shown: v.style.visibility !== 'hidden', w: v.videoWidth} : null; })()`);
    await until('the ad to show', async () => {
      if ((await video())?.t > 0.5) return true;
      await tapAt(g, watchAd);
      return false;
    }, 20000).catch((e) => {
      throw new Error(`${e.message}; the ad server saw ${ads.hits}; the page's ad lines: ${g.log.filter((l) => /Ads/.test(l))}`);
    });
    const playing = await video();
    assert.equal(playing.w, 320, 'the element shows the creative');
    if (shot) await g.page.screenshot({ path: shot });
    assert.ok(ads.hits.includes('/track/start'), `start was not tracked: ${ads.hits}`);
    if (skip) {
      await sleep(1200);
      await tapAt(g, skipButton);
      await until('the skip', async () => !(await video()), 5000);
      await until('the skip tracker', () => ads.hits.includes('/track/skip'), 5000);
      assert.ok(!ads.hits.includes('/track/complete'), 'a skipped ad was tracked complete');
    } else {
      await until('the ad to end', async () => !(await video()), 15000);
      for (const e of ['firstQuartile', 'midpoint', 'thirdQuartile', 'complete'])
        await until(`the ${e} tracker`, () => ads.hits.includes(`/track/${e}`), 5000);
    }
    const frame = () => g.page.evaluate(`${lib.hook}.frame()`);
    const before = await frame();
    await sleep(1000);
    assert.ok((await frame()) > before, 'the game stopped after the ad');
    assert.deepEqual(g.faults, [], 'the page went wrong');
    return g.log;
  } finally {
    await browser.close();
    await ads.close();
  }
}

export const cases = [
  { name: 'video ad plays to its end', run: (s) => playAd(s, { skip: false, shot: process.env.EB_VIDEO_SHOT }) },
  { name: 'video ad is skipped', run: (s) => playAd(s, { skip: true }) },
];

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  if (!existsSync(join(lib.webRoot, 'index.html')) || !lib.findChromium() || spawnSync('ffmpeg', ['-version']).error) {
    console.log('video tests skipped: no page, no chromium or no ffmpeg');
    process.exit(0);
  }
  const server = await serveStatic(lib.webRoot);
  let failed = 0;
  for (const c of cases) {
    try {
      await c.run(server);
      console.log(`ok   ${c.name}`);
    } catch (e) {
      ++failed;
      console.log(`FAIL ${c.name}: ${e.message}`);
    }
  }
  await server.close();
  process.exit(failed ? 1 : 0);
}
