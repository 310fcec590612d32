// The offline copy of the game. Each build stamps its own BUILD and FILES
// (scripts/web/stamp-site.py), so a new version served is a new worker with
// a cache of its own: it takes over at once and the old cache is deleted,
// so a reload always gets the newest game the server has.
//
// The page itself loads with the network first (an offline reload falls back
// to the copy); everything else comes from the copy first. Files are cached
// as they pass, and the page asks for the rest ("cache-all") once it runs,
// which the browser's HTTP cache answers without downloading them again.
//
// The game runs threads, which need a cross-origin isolated page: every
// response served here carries the headers for that, so the page works on
// static hosts that cannot set them.
const BUILD = 'dev';
const FILES = [];
const CACHE = 'emberball-' + BUILD;
const SHELL = ['./', 'index.html', 'loader.js', 'manifest.webmanifest', 'content.json'];

function isolated(response) {
  if (!response || response.type === 'opaque' || response.type === 'opaqueredirect' || response.status === 0)
    return response;
  const headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  headers.set('Cross-Origin-Resource-Policy', 'same-origin');
  return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
}

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches
      .open(CACHE)
      .then((cache) => cache.addAll(SHELL.filter((f) => f === './' || FILES.length === 0 || FILES.includes(f))))
      .then(() => self.skipWaiting())
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith('emberball-') && k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim())
  );
});

// The page is kept once, whatever its address's parameters.
async function fromNetwork(request, cache) {
  const response = await fetch(request);
  if (response.ok) {
    const url = new URL(request.url);
    await cache.put(request.mode === 'navigate' ? url.origin + url.pathname : request, response.clone());
  }
  return response;
}

async function page(request) {
  const cache = await caches.open(CACHE);
  try {
    // A server that hangs is as good as none: the copy after a few seconds.
    const timeout = new Promise((_, reject) => setTimeout(() => reject(new Error('no answer')), 4000));
    return await Promise.race([fromNetwork(request, cache), timeout]);
  } catch (e) {
    const copy = (await cache.match(request, { ignoreSearch: true })) || (await cache.match('index.html'));
    if (copy) return copy;
    throw e;
  }
}

async function file(request) {
  const cache = await caches.open(CACHE);
  const copy = await cache.match(request, { ignoreSearch: true });
  return copy || fromNetwork(request, cache);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  // Ads and analytics go to their own servers, untouched.
  if (url.origin !== self.location.origin || request.method !== 'GET') return;
  const answer = request.mode === 'navigate' ? page(request) : file(request);
  event.respondWith(answer.then(isolated));
});

self.addEventListener('message', (event) => {
  if (!event.data || event.data.type !== 'cache-all') return;
  const reply = (text) => event.source && event.source.postMessage({ type: 'cache-all', build: BUILD, result: text });
  event.waitUntil(
    caches
      .open(CACHE)
      .then(async (cache) => {
        const missing = [];
        for (const f of FILES) if (!(await cache.match(f))) missing.push(f);
        // The page has just downloaded these: the HTTP cache answers.
        await Promise.all(missing.map((f) => cache.add(new Request(f, { cache: 'force-cache' }))));
        reply('complete');
      })
      .catch((e) => reply('failed: ' + e.message))
  );
});
