// Video creatives in a <video> element of the page, over the canvas, on a Blob
// of the creative's bytes: the browser decodes them, nothing in the game does.
// The C++ side is platform/web/video.cpp; each element has a handle in the
// game's memory (its layout is there) that this side writes the element's
// state into and the game's worker reads without calling here.
mergeInto(LibraryManager.library, {
  $EbVideo__deps: ['$EbPage', 'free'],
  $EbVideo: {
    next: 1,
    open: {}, // handle -> {el, url, shown, held}
    loop: false,
    // Called when the element has its first picture or has failed.
    answer: function (h, ok, why) {
      var state = new Int32Array(wasmMemory.buffer);
      if (!ok) stringToUTF8(why, h + 56, 256);
      // A game worker that waited too long has given up (3): the handle is ours.
      if (Atomics.compareExchange(state, h >> 2, 0, ok ? 1 : 2) !== 0) return EbVideo.drop(h);
      Atomics.notify(state, h >> 2);
      if (!ok) EbVideo.drop(h, true);
    },
    drop: function (h, keepHandle) {
      var v = EbVideo.open[h];
      if (v) {
        delete EbVideo.open[h];
        v.el.pause();
        v.el.removeAttribute('src');
        v.el.load();
        if (v.el.parentNode) v.el.parentNode.removeChild(v.el);
        URL.revokeObjectURL(v.url);
      }
      if (!keepHandle) _free(h);
    },
    why: function (el) {
      var e = el.error, c = e ? e.code : 0;
      if (c === 4) return 'the browser cannot play this video (' + (e.message || 'format not supported') + ')';
      if (c === 3) return 'the browser could not decode the video' + (e.message ? ': ' + e.message : '');
      return 'the video could not be read' + (e && e.message ? ': ' + e.message : '');
    },
    // Laid over the canvas's rectangle, letterboxed, leaving holes where the
    // ad's label and its skip control are drawn (their places are the
    // overlay's: the canvas's height is 720 units), so those stay visible and
    // take the presses. Touches all go to the canvas.
    layout: function (v) {
      var c = EbPage.canvas;
      if (!c) return;
      var r = c.getBoundingClientRect(), s = v.el.style, w = r.width, h = r.height, k = h / 720;
      if (!(w > 0 && h > 0)) return;
      var key = [r.left, r.top, w, h].join();
      if (key === v.key) return;
      v.key = key;
      s.left = r.left + 'px';
      s.top = r.top + 'px';
      s.width = w + 'px';
      s.height = h + 'px';
      var hole = function (x, y, hw, hh) {
        return 'M' + x + ' ' + y + 'h' + hw + 'v' + hh + 'h' + -hw + 'Z';
      };
      var path = 'M0 0H' + w + 'V' + h + 'H0Z' + hole(20 * k, 20 * k, 250 * k, 50 * k) +
                 hole(w - 250 * k, h - 110 * k, 220 * k, 70 * k);
      s.clipPath = "path(evenodd, '" + path + "')";
    },
    // Every frame of the page while an element is shown: its time goes to the
    // handle, and it waits whenever the ad's clock stops (a click through, a
    // lost focus), hidden so that the game's own word on that shows.
    tick: function () {
      var any = false, f64 = new Float64Array(wasmMemory.buffer), i32 = new Int32Array(wasmMemory.buffer);
      for (var key in EbVideo.open) {
        var h = +key, v = EbVideo.open[key];
        if (!v.shown) continue;
        any = true;
        EbVideo.layout(v);
        var el = v.el, t = el.currentTime, wanted = f64[(h + 40) >> 3];
        f64[(h + 32) >> 3] = t;
        if (el.ended) Atomics.store(i32, (h + 48) >> 2, 1);
        var held = !el.ended && t > wanted + 0.3;
        if (held !== v.held) {
          v.held = held;
          el.style.visibility = held ? 'hidden' : 'visible';
          if (held) el.pause();
          else EbVideo.play(h, v);
        }
      }
      EbVideo.loop = any;
      if (any) requestAnimationFrame(EbVideo.tick);
    },
    hidden: function () {
      if (!document.hidden) return;
      for (var key in EbVideo.open) {
        var v = EbVideo.open[key];
        if (!v.shown) continue;
        v.held = true;
        v.el.pause();
      }
    },
    play: function (h, v) {
      v.el.play().catch(function (e) {
        if (e.name === 'NotAllowedError' && !v.el.muted) {
          // No sound before the player has touched the page: muted, then
          // heard from the first touch.
          v.el.muted = true;
          var unmute = function () {
            v.el.muted = false;
            document.removeEventListener('pointerdown', unmute, true);
          };
          document.addEventListener('pointerdown', unmute, true);
          return EbVideo.play(h, v);
        }
        if (e.name === 'AbortError' || !EbVideo.open[h]) return; // cut short by a pause or the end
        stringToUTF8('the browser would not play the video: ' + e.message, h + 56, 256);
        Atomics.store(new Int32Array(wasmMemory.buffer), (h + 52) >> 2, 1);
      });
    }
  },

  eb_web_video_open__deps: ['$EbVideo'],
  eb_web_video_open__proxy: 'async',
  eb_web_video_open: function (h, bytes, len) {
    var el = document.createElement('video');
    var v = {el: el, url: URL.createObjectURL(new Blob([HEAPU8.slice(bytes, bytes + len)])), shown: false};
    EbVideo.open[h] = v;
    el.preload = 'auto';
    el.playsInline = true;
    el.setAttribute('playsinline', '');
    el.disablePictureInPicture = true;
    var s = el.style;
    s.position = 'fixed';
    s.objectFit = 'contain';
    s.background = '#000';
    s.pointerEvents = 'none';
    s.zIndex = '10';
    var done = false;
    el.addEventListener('loadeddata', function () {
      if (done) return;
      done = true;
      var f64 = new Float64Array(wasmMemory.buffer);
      f64[(h + 8) >> 3] = el.videoWidth;
      f64[(h + 16) >> 3] = el.videoHeight;
      f64[(h + 24) >> 3] = el.duration;
      EbVideo.answer(h, el.videoWidth > 0 && el.videoHeight > 0, 'the video has no picture');
    });
    el.addEventListener('error', function () {
      if (!done) {
        done = true;
        return EbVideo.answer(h, false, EbVideo.why(el));
      }
      if (!EbVideo.open[h]) return;
      stringToUTF8(EbVideo.why(el), h + 56, 256);
      Atomics.store(new Int32Array(wasmMemory.buffer), (h + 52) >> 2, 1);
    });
    el.src = v.url;
  },

  // A hidden page draws no frames, so the element would play on unheld:
  // it waits there, and goes on with the ad's clock when the page is back.
  $EbVideo__postset: 'if (typeof document !== "undefined") document.addEventListener("visibilitychange", function () { EbVideo.hidden(); });',

  eb_web_video_show__deps: ['$EbVideo'],
  eb_web_video_show__proxy: 'async',
  eb_web_video_show: function (h) {
    var v = EbVideo.open[h];
    if (!v || v.shown) return;
    v.shown = true;
    document.body.appendChild(v.el);
    EbVideo.layout(v);
    EbVideo.play(h, v);
    if (!EbVideo.loop) {
      EbVideo.loop = true;
      requestAnimationFrame(EbVideo.tick);
    }
  },

  eb_web_video_close__deps: ['$EbVideo'],
  eb_web_video_close__proxy: 'async',
  eb_web_video_close: function (h) {
    EbVideo.drop(h);
  }
});
