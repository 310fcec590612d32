// What streaming the music saves: the page plays a level with its music
// streamed from an <audio> element, then decodes the same file whole, as a
// sound effect is decoded, and reports the page's memory both ways.
//   scripts/web.sh serve 8080 &
//   NODE_PATH=tests/web/node_modules node bench/web/music_memory.cjs http://127.0.0.1:8080/ [Music/World1.ogg]
// The browser's memory is read from /proc (the resident memory of every
// process of the browser, the page's renderer and its audio among them):
// Chromium's own measurement in the page may be asked once only.
const fs = require('fs');
const puppeteer = require('puppeteer-core');

function residentBytes(root) {
  const children = new Map();
  for (const pid of fs.readdirSync('/proc').filter((d) => /^[0-9]+$/.test(d))) {
    try {
      const ppid = Number(/PPid:\s+([0-9]+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(pid));
    } catch (e) {} // gone meanwhile
  }
  let total = 0;
  const walk = (pid) => {
    try {
      const m = /VmRSS:\s+([0-9]+) kB/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
      if (m) total += Number(m[1]) * 1024;
    } catch (e) {}
    (children.get(pid) || []).forEach(walk);
  };
  walk(root);
  return total;
}

const url = process.argv[2] || 'http://127.0.0.1:8080/';
const track = process.argv[3] || 'Music/World1.ogg';
const scene = process.env.EB_SCENE || 'Level 1';

(async () => {
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: 'new',
    args: ['--no-sandbox', '--disable-gpu', '--use-gl=swiftshader', '--enable-unsafe-swiftshader',
           '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
          ]});
  const page = await browser.newPage();
  await page.setViewport({width: 1280, height: 720});
  const errors = [];
  page.on('console', m => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', e => errors.push(e.message));
  page.on('error', e => console.log('page crashed: ' + e.message));
  await page.goto(url + '?scene=' + encodeURIComponent(scene));
  await page.waitForFunction(() => Module.audioContext, {timeout: 30000});
  await page.mouse.click(640, 360); // the page may sound from here
  await new Promise(r => setTimeout(r, 5000));
  const measure = async () => {
    const inPage = await page.evaluate(() => ({
      jsHeap: performance.memory ? performance.memory.usedJSHeapSize : -1,
      wasm: Module.HEAPU8.length,
      context: Module.audioContext.state
    }));
    return {...inPage, page: residentBytes(browser.process().pid)};
  };
  const streamed = await measure();
  const whole = await page.evaluate(async (file) => {
    const bytes = FS.readFile('/content/' + file);
    const buffer = await Module.audioContext.decodeAudioData(bytes.slice().buffer);
    window.keptWhole = buffer;
    for (let c = 0; c < buffer.numberOfChannels; ++c) buffer.getChannelData(c); // the samples made real
    return {file: bytes.length, seconds: buffer.duration,
            samples: buffer.length * buffer.numberOfChannels * Float32Array.BYTES_PER_ELEMENT};
  }, track);
  await new Promise(r => setTimeout(r, 2000));
  const decoded = await measure();
  const mb = (b) => (b / 1048576).toFixed(1) + ' MB';
  console.log(`${scene}, ${track} (${mb(whole.file)} on disk, ${whole.seconds.toFixed(1)} s), context ${streamed.context}`);
  console.log(`  streamed:      browser resident ${mb(streamed.page)}, JS heap ${mb(streamed.jsHeap)}, wasm ${mb(streamed.wasm)}`);
  console.log(`  decoded whole: browser resident ${mb(decoded.page)}, JS heap ${mb(decoded.jsHeap)}, wasm ${mb(decoded.wasm)}` +
              ` (its samples alone: ${mb(whole.samples)})`);
  if (errors.length) console.log('console errors:\n  ' + errors.join('\n  '));
  await browser.close();
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
