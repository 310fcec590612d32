// What streaming the music saves: the page plays a level with its music
// streamed from an <audio> element, then decodes the same file whole, as a
// sound effect is decoded, and reports the page's memory both ways.
//   scripts/web.sh serve 8080 &
//   NODE_PATH=tests/web/node_modules node bench/web/music_memory.cjs http://127.0.0.1:8080/ [Music/World1.ogg]
// Chromium's own memory measurement needs a cross-origin isolated page, which
// the served page is.
const puppeteer = require('puppeteer-core');

const url = process.argv[2] || 'http://127.0.0.1:8080/';
const track = process.argv[3] || 'Music/World1.ogg';
const scene = process.env.EB_SCENE || 'Level 1';

(async () => {
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: 'new',
    args: ['--no-sandbox', '--disable-gpu', '--use-gl=swiftshader', '--enable-unsafe-swiftshader',
           '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
           '--js-flags=--expose-gc']});
  const page = await browser.newPage();
  await page.setViewport({width: 1280, height: 720});
  const errors = [];
  page.on('console', m => { if (m.type() === 'error') errors.push(m.text()); });
  await page.goto(url + '?scene=' + encodeURIComponent(scene));
  await page.waitForFunction(() => Module.audioContext, {timeout: 30000});
  await page.mouse.click(640, 360); // the page may sound from here
  await new Promise(r => setTimeout(r, 5000));
  const measure = () => page.evaluate(async () => {
    if (window.gc) window.gc();
    const m = performance.measureUserAgentSpecificMemory ? await performance.measureUserAgentSpecificMemory() : null;
    return {
      page: m ? m.bytes : -1,
      jsHeap: performance.memory ? performance.memory.usedJSHeapSize : -1,
      wasm: Module.HEAPU8.length,
      context: Module.audioContext.state
    };
  });
  const streamed = await measure();
  const whole = await page.evaluate(async (file) => {
    const bytes = FS.readFile('/content/' + file);
    const buffer = await Module.audioContext.decodeAudioData(bytes.slice().buffer);
    window.keptWhole = buffer;
    for (let c = 0; c < buffer.numberOfChannels; ++c) buffer.getChannelData(c); // the samples made real
    return {file: bytes.length, seconds: buffer.duration,
            samples: buffer.length * buffer.numberOfChannels * Float32Array.BYTES_PER_ELEMENT};
  }, track);
  const decoded = await measure();
  const mb = (b) => (b / 1048576).toFixed(1) + ' MB';
  console.log(`${scene}, ${track} (${mb(whole.file)} on disk, ${whole.seconds.toFixed(1)} s), context ${streamed.context}`);
  console.log(`  streamed:      page ${mb(streamed.page)}, JS heap ${mb(streamed.jsHeap)}, wasm ${mb(streamed.wasm)}`);
  console.log(`  decoded whole: page ${mb(decoded.page)}, JS heap ${mb(decoded.jsHeap)}, wasm ${mb(decoded.wasm)}` +
              ` (its samples alone: ${mb(whole.samples)})`);
  if (errors.length) console.log('console errors:\n  ' + errors.join('\n  '));
  await browser.close();
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
