// Starts the game: the service worker (offline copy, and the headers threads
// need on hosts that cannot set them), a progress bar while the game and the
// first level's content download, then the later worlds' content in the
// background while the player plays.
//
// Console lines for tests and bug reports: "Loading: N bytes before the
// first level", "Content ready: NAME", "Offline copy complete (build B)".
// Module.emberball.content.ready(path) resolves once a file's package is in
// (true), or failed to load (false).
(function () {
  'use strict';
  var M = Module;
  var E = (M.emberball = M.emberball || {});
  E.loaderStarts = true;
  var started = false;

  // The bar, under the text index.html shows.
  var bar = document.createElement('div');
  var fill = document.createElement('div');
  bar.id = 'eb-progress';
  bar.setAttribute('role', 'progressbar');
  bar.style.cssText =
    'position:absolute;left:20%;right:20%;bottom:8%;height:6px;border-radius:3px;background:#333;overflow:hidden;';
  fill.style.cssText = 'height:100%;width:0;background:#e0541c;transition:width .15s;';
  bar.appendChild(fill);
  document.body.appendChild(bar);
  var shown = M.setStatus || function () {};
  var loaded = {}; // bytes so far, by download
  var expected = 0;
  var progress = function () {
    var sum = 0;
    for (var k in loaded) sum += loaded[k];
    var share = expected > 0 ? Math.min(1, sum / expected) : 0;
    fill.style.width = (share * 100).toFixed(1) + '%';
    bar.setAttribute('aria-valuenow', String(Math.round(share * 100)));
  };
  var status = function (text) {
    if (!started) shown(text);
  };
  // The packages' own progress reports ("Downloading data... (a/b)"); the
  // words under the bar are the loader's.
  M.setStatus = function (text) {
    var m = /\((\d+)\/(\d+)\)/.exec(text || '');
    if (m && !started) {
      loaded.content = Number(m[1]);
      progress();
    }
  };
  var done = function () {
    started = true;
    shown('');
    bar.remove();
  };
  var mark = function (name) {
    if (self.performance && performance.mark) performance.mark('eb-' + name);
  };

  var script = function (src) {
    return new Promise(function (resolve, reject) {
      var s = document.createElement('script');
      s.src = src;
      s.onload = resolve;
      s.onerror = function () {
        reject(new Error(src + ' did not load'));
      };
      document.body.appendChild(s);
    });
  };
  var fail = function (text) {
    console.error('Loading failed: ' + text);
    shown('The game could not load: ' + text + '. Reload the page to try again.');
  };

  // The service worker. Without the isolation headers threads cannot start:
  // a host that does not send them gets them from the worker, after one reload.
  var worker = 'serviceWorker' in navigator && location.protocol !== 'file:';
  var needsWorker = !self.crossOriginIsolated;
  var ready = Promise.resolve();
  var giveUp = function () {};
  if (worker) {
    var updating = !!navigator.serviceWorker.controller;
    navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' }).then(
      function (reg) {
        console.log('Service worker registered (scope ' + reg.scope + ')');
        // Asked on every load, so that a new build served is found now, not some day.
        if (updating) reg.update().catch(function () {});
        // A new version taking over before the game runs: load that one
        // instead. On a first visit the worker only starts keeping a copy.
        navigator.serviceWorker.addEventListener('controllerchange', function () {
          if (updating && !started && !needsWorker) location.reload();
        });
      },
      function (e) {
        console.warn('Service worker refused: the game will not play offline (' + e.message + ')');
        giveUp(); // it may still run where threads need no isolation
      }
    );
    navigator.serviceWorker.addEventListener('message', function (event) {
      var d = event.data || {};
      if (d.type !== 'cache-all') return;
      console.log('Offline copy ' + d.result + ' (build ' + d.build + ')');
      copied();
    });
    // Once a worker is active every navigation goes through it and gets the
    // headers: one reload (two at most within a minute, should the browser
    // bypass it once; counted where a new browsing context still sees it).
    var key = 'eb-isolation-reloads';
    var tries = 0;
    try {
      var last = JSON.parse(localStorage.getItem(key) || 'null');
      if (last && Date.now() - last.at < 60000) tries = last.n;
      if (!needsWorker) localStorage.removeItem(key);
    } catch (e) {
      tries = 2; // no storage to count in: no reloads
    }
    if (needsWorker && tries < 2) {
      ready = new Promise(function (resolve) {
        giveUp = resolve;
      });
      status('Preparing the game…');
      var again = function () {
        localStorage.setItem(key, JSON.stringify({ n: tries + 1, at: Date.now() }));
        location.reload();
      };
      if (navigator.serviceWorker.controller) again();
      else navigator.serviceWorker.ready.then(again);
      // Never stuck here: the game starts as it can.
      setTimeout(function () {
        giveUp();
      }, 15000);
    }
  }
  if (needsWorker && !worker) console.warn('The page is not cross-origin isolated and has no service worker');

  // The game's code, with its download counted in the bar; compiled as it arrives.
  M.instantiateWasm = function (imports, receive) {
    var started = Date.now();
    fetch('emberball.wasm')
      .then(function (response) {
        if (!response.ok) throw new Error('emberball.wasm: HTTP ' + response.status);
        var total = Number(response.headers.get('Content-Length')) || 0;
        if (!loaded.wasm && total) {
          expected += total - (E.wasmGuess || 0);
          E.wasmGuess = 0;
        }
        var reader = response.body.getReader();
        var stream = new ReadableStream({
          pull: function (controller) {
            return reader.read().then(function (part) {
              if (part.done) {
                mark('wasm-downloaded');
                return controller.close();
              }
              loaded.wasm = (loaded.wasm || 0) + part.value.length;
              progress();
              controller.enqueue(part.value);
            });
          },
        });
        var streamed = new Response(stream, { headers: { 'Content-Type': 'application/wasm' } });
        return WebAssembly.instantiateStreaming(streamed, imports);
      })
      .then(function (result) {
        mark('wasm-compiled');
        console.log('Game code compiled in ' + (Date.now() - started) + ' ms');
        receive(result.instance, result.module);
      })
      .catch(function (e) {
        fail(e.message);
      });
    return {};
  };

  // Which package holds each file, and the later ones in the order a player needs them.
  var packages = {};
  var content = {
    ready: function (path) {
      var name = E.files && E.files[String(path).replace(/^\/?content\//, '')];
      var p = name && packages[name];
      return p ? p.promise : Promise.resolve(!!name || !E.files);
    },
  };
  E.content = content;
  var track = function (entry) {
    var p = { entry: entry, count: 0 };
    p.promise = new Promise(function (resolve) {
      p.resolve = resolve;
    });
    packages[entry.name] = p;
    return p;
  };
  var load = function (p) {
    if (p.loading) return p.promise;
    p.loading = true;
    script(p.entry.js).catch(function (e) {
      console.warn('Content not loaded: ' + e.message + '; the game plays on without it');
      p.resolve(false);
    });
    return p.promise;
  };
  // Each file a package brings in, counted, so that its promise resolves once all are in.
  var arrived = function (path) {
    var name = E.files[path.replace(/^\/content\//, '')];
    var p = name && packages[name];
    if (!p || ++p.count < p.entry.files) return;
    console.log('Content ready: ' + name);
    p.resolve(true);
  };
  // The scenes name every world's music from the start, so a later world's
  // files are there (empty) until their package replaces them.
  var counting = function () {
    var FS = M.FS;
    var create = M.FS_createDataFile;
    M.FS_createDataFile = function (parent, name) {
      // The packages give the whole path as the parent and no name.
      var path = (typeof parent === 'string' ? parent : FS.getPath(parent)) + (name ? '/' + name : '');
      try {
        FS.unlink(path);
      } catch (e) {
        // not a placeholder
      }
      var node = create.apply(this, arguments);
      arrived(path);
      return node;
    };
  };
  var placeholders = function () {
    var FS = M.FS;
    Object.keys(E.files).forEach(function (f) {
      if (E.files[f] === 'content-core') return;
      var path = '/content/' + f;
      FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
      FS.writeFile(path, new Uint8Array(0));
    });
  };

  // The rest, one package at a time, once the player is playing.
  var later = [];
  var background = function () {
    var next = later.shift();
    if (next) load(next).then(background);
  };
  // The offline copy first: what the game started with is in the HTTP cache
  // by now, and the later packages then come from the copy, fetched once.
  var copied = function () {};
  var offlineCopy = function () {
    var controller = worker && navigator.serviceWorker.controller;
    if (!controller) return background();
    var once = false;
    copied = function () {
      if (once) return;
      once = true;
      background();
    };
    setTimeout(copied, 30000); // a worker that never answers holds nothing up
    controller.postMessage({ type: 'cache-all' });
  };
  content.need = function (path) {
    var name = E.files && E.files[String(path).replace(/^\/?content\//, '')];
    if (name && packages[name]) return load(packages[name]);
    return Promise.resolve(!!name);
  };

  // The bar goes with the first frame; the rest follows while the player plays.
  var pageFrame = E.firstFrame;
  E.firstFrame = function () {
    if (pageFrame) pageFrame();
    if (started) return;
    mark('first-frame');
    done();
    // The rest waits until the first level runs, so a phone's first download is
    // only what that level needs; a player who stays in the menus gets it anyway.
    var wait = setTimeout(copyOnce, 20000);
    var pageScene = E.sceneStarted;
    E.sceneStarted = function (name) {
      if (pageScene) pageScene(name);
      if (/^Level /.test(name)) {
        clearTimeout(wait);
        copyOnce();
      }
    };
  };
  var copyStarted = false;
  var copyOnce = function () {
    if (copyStarted) return;
    copyStarted = true;
    setTimeout(offlineCopy, 0);
  };
  var pageFailed = E.failed;
  E.failed = function (message) {
    if (pageFailed) pageFailed(message);
    if (!started) fail(message);
  };

  ready
    .then(function () {
      // The game's threads share memory, which a page gets only when isolated.
      if (typeof SharedArrayBuffer === 'undefined')
        throw new Error('this page is not cross-origin isolated, which the game needs (see the README on hosting)');
      return fetch('content.json').then(function (r) {
        if (!r.ok) throw new Error('content.json: HTTP ' + r.status);
        return r.json();
      });
    })
    .then(function (listing) {
      E.files = listing.files;
      var first = null;
      listing.packages.forEach(function (entry) {
        var p = track(entry);
        if (entry.name === 'content-core') first = p;
        else later.push(p);
      });
      if (!first) throw new Error('content.json lists no content-core');
      // The code's size is known once it starts downloading; a guess until then.
      E.wasmGuess = 4e6;
      expected = first.entry.bytes + E.wasmGuess;
      console.log('Loading: ' + first.entry.bytes + ' bytes of content before the first level');
      status('Loading…');
      load(first).then(function (ok) {
        if (ok) mark('content-loaded');
      });
      // Before the packages' files land (preInit runs before any preRun).
      M.preInit = [].concat(M.preInit || []);
      M.preInit.push(counting);
      M.preRun = [].concat(M.preRun || []);
      M.preRun.push(placeholders);
      return script('emberball.js');
    })
    .catch(function (e) {
      fail(e.message);
    });
})();
