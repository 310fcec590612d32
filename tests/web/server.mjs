// A static server on 127.0.0.1 for the built page, with the headers a static
// host sends, and a second origin playing a hostile ad server. Also runnable:
//   node server.mjs ROOT [PORT]
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.ogg': 'audio/ogg',
  '.mp4': 'video/mp4',
  '.webm': 'video/webm',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
};

// Listens on 127.0.0.1; `close()` also drops open connections (a held answer).
async function listen(server, port) {
  const sockets = new Set();
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  const bound = await new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => ok(server.address().port));
  });
  const close = () =>
    new Promise((ok) => {
      for (const s of sockets) s.destroy();
      server.close(ok);
    });
  return { port: bound, close };
}

// A file compressed once per version, at the levels a host compresses on the fly.
const packed = new Map();
function compressed(path, body, mtime, encoding) {
  const key = `${path}\0${mtime}\0${encoding}`;
  if (!packed.has(key))
    packed.set(
      key,
      encoding === 'br'
        ? brotliCompressSync(body, { params: { [constants.BROTLI_PARAM_QUALITY]: 5 } })
        : gzipSync(body, { level: 6 }),
    );
  return packed.get(key);
}

// Serves ROOT. Counts bytes sent, compressed as a host sends them when the
// browser accepts it, so the budgets can read what a page fetched.
export async function serveStatic(root, port = 0) {
  root = resolve(root);
  const stats = { requests: [], bytes: 0 };
  const server = createServer(async (req, res) => {
    const url = new URL(req.url, 'http://x');
    let path = normalize(join(root, decodeURIComponent(url.pathname)));
    if (path !== root && !path.startsWith(root + sep)) {
      res.writeHead(403).end();
      return;
    }
    try {
      if ((await stat(path)).isDirectory()) path = join(path, 'index.html');
      const { mtimeMs } = await stat(path);
      let body = await readFile(path);
      const type = types[extname(path)] ?? 'application/octet-stream';
      // Cross-origin isolation: the page's threads share memory.
      const headers = {
        'Content-Type': type,
        'Cache-Control': 'no-cache',
        'Cross-Origin-Opener-Policy': 'same-origin',
        'Cross-Origin-Embedder-Policy': 'require-corp',
        'Cross-Origin-Resource-Policy': 'same-origin',
      };
      const accept = req.headers['accept-encoding'] ?? '';
      if (!/^(image|audio|video)\//.test(type) && body.length > 1024) {
        const encoding = /\bbr\b/.test(accept) ? 'br' : /\bgzip\b/.test(accept) ? 'gzip' : null;
        if (encoding) {
          body = compressed(path, body, mtimeMs, encoding);
          headers['Content-Encoding'] = encoding;
        }
      }
      headers['Content-Length'] = body.length;
      stats.requests.push({ path: url.pathname, bytes: body.length });
      stats.bytes += body.length;
      res.writeHead(200, headers).end(req.method === 'HEAD' ? undefined : body);
    } catch {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
    }
  });
  const { port: bound, close } = await listen(server, port);
  return { url: `http://127.0.0.1:${bound}/`, stats, close };
}

// An ad server on its own origin answering every request with `answer(req)`:
// { status, type, body, headers, delayMs, cors } (cors defaults to allowed).
export async function serveAds(answer) {
  const hits = [];
  const server = createServer(async (req, res) => {
    hits.push(req.url);
    const a = (await answer(req)) ?? { status: 404 };
    if (a.delayMs) await new Promise((ok) => setTimeout(ok, a.delayMs));
    const headers = { ...(a.headers ?? {}) };
    if (a.cors !== false) {
      headers['Access-Control-Allow-Origin'] = req.headers.origin ?? '*';
      headers['Cross-Origin-Resource-Policy'] = 'cross-origin';
    }
    if (a.type) headers['Content-Type'] = a.type;
    if (!res.destroyed) res.writeHead(a.status ?? 200, headers).end(a.body ?? '');
  });
  const { port, close } = await listen(server, 0);
  return { url: `http://127.0.0.1:${port}`, hits, close };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [root = '.', port = '8080'] = process.argv.slice(2);
  const s = await serveStatic(root, Number(port));
  console.log(`serving ${resolve(root)} at ${s.url}`);
}
