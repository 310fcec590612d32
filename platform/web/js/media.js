// The page's media: sound through Web Audio, pictures decoded by the browser
// on a worker of their own, text drawn with canvas 2D, and vibration. The C++
// side is platform/web/mixer.cpp, pictures.cpp and font.cpp. Everything runs
// on the page's main thread; a call from a game worker is proxied there.
mergeInto(LibraryManager.library, {
  // Sound. Effects are decoded once into AudioBuffers shared by every channel
  // that plays them; music is an <audio> element on a Blob of the file, so
  // the browser decodes it as it plays. Channels and music meet in a limiter
  // (the desktop's -1 dBFS ceiling, 150 ms release) before the speakers.
  $EbAudio: {
    ctx: null,
    limiter: null,
    musicGain: null,
    channels: [],
    sounds: {},
    tracks: {},
    next: 1,
    musicVolume: 128,
    music: null, // the track playing (or wanting to, until the page may sound)
    paused: false,
    touched: false,
    error: '',
    gestures: ['pointerdown', 'pointerup', 'touchend', 'mousedown', 'keydown', 'click'],
    fail: function (what) {
      EbAudio.error = what;
      return 0;
    },
    copy: function (ptr, len) {
      // Decoders and Blobs refuse views of the game's shared memory.
      return HEAPU8.slice(ptr, ptr + len).buffer;
    },
    // Browsers keep a page silent until the player touches it: a touch,
    // click or key starts the context, and the music waiting for it (an
    // element may be refused once more than the context is).
    unlock: function () {
      var a = EbAudio;
      a.touched = true;
      a.wake();
    },
    // Asked before any touch, the browser only complains.
    wake: function () {
      var a = EbAudio;
      if (!a.ctx || a.paused || !a.touched) return;
      if (a.ctx.state !== 'running') a.ctx.resume().catch(function () {});
      else a.running();
    },
    running: function () {
      var a = EbAudio;
      if (!a.ctx || a.ctx.state !== 'running' || a.paused) return;
      a.channels.forEach(function (ch) {
        if (ch.waiting && ch.loop && !ch.paused) {
          ch.waiting = false;
          a.start(ch, 0);
        }
      });
      if (a.music && a.music.wanted && a.music.el.paused) a.playTrack(a.music);
    },
    playTrack: function (t) {
      if (EbAudio.ctx.state !== 'running') return; // started by running()
      t.el.play().catch(function (e) {
        // Refused until a gesture (tried again then), or cut short by a pause.
        if (e.name !== 'NotAllowedError' && e.name !== 'AbortError') console.warn('[warning] Music could not start: ' + e.message);
      });
    },
    elapsed: function (ch) {
      var s = EbAudio.sounds[ch.sound], t = EbAudio.ctx.currentTime - ch.startedAt;
      if (!s || !s.buffer) return 0;
      var d = s.buffer.duration;
      return ch.loop && d > 0 ? t % d : Math.min(Math.max(t, 0), d);
    },
    start: function (ch, offset) {
      var a = EbAudio, s = a.sounds[ch.sound];
      if (!s || !s.buffer) return; // started when decoded
      if (!a.touched && a.ctx.state !== 'running') {
        // Not heard before the first touch (and the browser complains of
        // each one started): a short sound is over in its own time, a loop
        // starts with the context.
        ch.waiting = true;
        if (!ch.loop) {
          var timer = ch.timer = setTimeout(function () {
            if (ch.timer === timer) a.halt(ch);
          }, Math.max(s.buffer.duration - offset, 0) * 1000);
        }
        return;
      }
      var src = a.ctx.createBufferSource();
      src.buffer = s.buffer;
      src.loop = ch.loop;
      src.connect(ch.gain);
      src.onended = function () {
        if (ch.src === src) {
          ch.src = null;
          ch.active = false;
        }
      };
      src.start(0, offset);
      ch.src = src;
      ch.startedAt = a.ctx.currentTime - offset;
    },
    stop: function (ch) {
      clearTimeout(ch.timer);
      ch.timer = null;
      ch.waiting = false;
      if (ch.src) {
        ch.src.onended = null;
        try { ch.src.stop(); } catch (e) {}
        ch.src.disconnect();
      }
      ch.src = null;
    },
    halt: function (ch) {
      EbAudio.stop(ch);
      ch.active = false;
      ch.paused = false;
    },
    channel: function (i) {
      return i >= 0 && i < EbAudio.channels.length ? EbAudio.channels[i] : null;
    },
    each: function (i, f) {
      if (i < 0) EbAudio.channels.forEach(f);
      else if (EbAudio.channel(i)) f(EbAudio.channel(i));
    }
  },

  eb_web_audio_open__deps: ['$EbAudio'],
  eb_web_audio_open__proxy: 'sync',
  eb_web_audio_open: function (rate, out) {
    var a = EbAudio, Ctx = window.AudioContext || window.webkitAudioContext;
    if (!Ctx) return a.fail('this browser has no Web Audio');
    try {
      a.ctx = new Ctx({sampleRate: rate, latencyHint: 'interactive'});
    } catch (e) {
      try {
        a.ctx = new Ctx({latencyHint: 'interactive'}); // a rate the device does not take
      } catch (e2) {
        return a.fail('Web Audio: ' + e2.message);
      }
    }
    var l = a.limiter = a.ctx.createDynamicsCompressor();
    l.threshold.value = -1;
    l.knee.value = 0;
    l.ratio.value = 20;
    l.attack.value = 0.001;
    l.release.value = 0.15;
    l.connect(a.ctx.destination);
    a.musicGain = a.ctx.createGain();
    a.musicGain.connect(l);
    a.paused = false;
    a.ctx.onstatechange = a.running;
    a.gestures.forEach(function (type) {
      document.addEventListener(type, a.unlock, true);
    });
    // Where the page's tests and a player's console see whether the page sounds.
    Module['audioContext'] = a.ctx;
    Module['audioOutput'] = l;
    HEAP32[out >> 2] = a.ctx.sampleRate;
    return 1;
  },

  eb_web_audio_close__deps: ['$EbAudio'],
  eb_web_audio_close__proxy: 'sync',
  eb_web_audio_close: function () {
    var a = EbAudio;
    if (!a.ctx) return;
    a.channels.forEach(a.halt);
    Object.keys(a.tracks).forEach(function (id) { _eb_web_audio_release_music(+id); });
    a.gestures.forEach(function (type) {
      document.removeEventListener(type, a.unlock, true);
    });
    a.ctx.onstatechange = null;
    a.ctx.close().catch(function () {});
    a.ctx = null;
    a.channels = [];
    a.sounds = {};
    a.music = null;
  },

  eb_web_audio_error__deps: ['$EbAudio'],
  eb_web_audio_error__proxy: 'sync',
  eb_web_audio_error: function (buf, size) {
    stringToUTF8(EbAudio.error, buf, size);
  },

  eb_web_audio_channels__deps: ['$EbAudio'],
  eb_web_audio_channels__proxy: 'sync',
  eb_web_audio_channels: function (count) {
    var a = EbAudio;
    while (a.channels.length > count) {
      var ch = a.channels.pop();
      a.halt(ch);
      ch.gain.disconnect();
    }
    while (a.channels.length < count) {
      var gain = a.ctx.createGain();
      gain.connect(a.limiter);
      a.channels.push({gain: gain, volume: 128, src: null, sound: 0, loop: false, active: false, paused: false,
                       startedAt: 0, offset: 0});
    }
    return a.channels.length;
  },

  // Decoded by the browser, as it decodes a page's sounds: a voice asked for
  // before the samples are there starts when they are.
  eb_web_audio_sound__deps: ['$EbAudio'],
  eb_web_audio_sound__proxy: 'sync',
  eb_web_audio_sound: function (ptr, len, name) {
    var a = EbAudio, id = a.next++, s = a.sounds[id] = {buffer: null};
    var file = UTF8ToString(name);
    a.ctx.decodeAudioData(a.copy(ptr, len)).then(function (buffer) {
      if (a.sounds[id] !== s) return;
      s.buffer = buffer;
      a.channels.forEach(function (ch) {
        if (ch.active && ch.sound === id && !ch.src && !ch.paused) a.start(ch, 0);
      });
    }, function (e) {
      console.warn('[warning] Sound "' + file + '" could not be decoded: ' + (e && e.message));
      delete a.sounds[id];
      a.channels.forEach(function (ch) {
        if (ch.sound === id) a.halt(ch);
      });
    });
    return id;
  },

  eb_web_audio_samples__deps: ['$EbAudio'],
  eb_web_audio_samples__proxy: 'sync',
  eb_web_audio_samples: function (ptr, frames, rate) {
    var a = EbAudio, buffer;
    try {
      buffer = a.ctx.createBuffer(2, Math.max(frames, 1), rate);
    } catch (e) {
      return a.fail('Web Audio: ' + e.message);
    }
    var l = buffer.getChannelData(0), r = buffer.getChannelData(1), at = ptr >> 1;
    for (var i = 0; i < frames; ++i) {
      l[i] = HEAP16[at + 2 * i] / 32768;
      r[i] = HEAP16[at + 2 * i + 1] / 32768;
    }
    var id = a.next++;
    a.sounds[id] = {buffer: buffer};
    return id;
  },

  eb_web_audio_release__deps: ['$EbAudio'],
  eb_web_audio_release__proxy: 'sync',
  eb_web_audio_release: function (id) {
    var a = EbAudio;
    a.channels.forEach(function (ch) {
      if (ch.sound === id) a.halt(ch);
    });
    delete a.sounds[id];
  },

  eb_web_audio_play__deps: ['$EbAudio'],
  eb_web_audio_play__proxy: 'sync',
  eb_web_audio_play: function (i, id, loop) {
    var a = EbAudio;
    if (!a.sounds[id]) return a.fail('no such sound');
    if (i < 0) {
      i = a.channels.findIndex(function (ch) { return !ch.active; });
      if (i < 0) return a.fail('no free channels');
    }
    var ch = a.channel(i);
    if (!ch) return a.fail('no channel ' + i);
    a.halt(ch);
    ch.sound = id;
    ch.loop = !!loop;
    ch.active = true;
    a.start(ch, 0);
    return 1;
  },

  eb_web_audio_halt__deps: ['$EbAudio'],
  eb_web_audio_halt__proxy: 'sync',
  eb_web_audio_halt: function (i) {
    EbAudio.each(i, EbAudio.halt);
  },

  eb_web_audio_playing__deps: ['$EbAudio'],
  eb_web_audio_playing__proxy: 'sync',
  eb_web_audio_playing: function (i) {
    var ch = EbAudio.channel(i);
    return ch && ch.active ? 1 : 0;
  },

  // 0..128 as the desktop's mixer counts; answers the volume before.
  eb_web_audio_volume__deps: ['$EbAudio'],
  eb_web_audio_volume__proxy: 'sync',
  eb_web_audio_volume: function (i, volume) {
    var a = EbAudio, sum = 0, n = 0;
    a.each(i, function (ch) {
      sum += ch.volume;
      ++n;
      if (volume >= 0) {
        ch.volume = Math.min(volume, 128);
        ch.gain.gain.value = ch.volume / 128;
      }
    });
    return n ? Math.round(sum / n) : 0;
  },

  eb_web_audio_pause_channel__deps: ['$EbAudio'],
  eb_web_audio_pause_channel__proxy: 'sync',
  eb_web_audio_pause_channel: function (i, paused) {
    var a = EbAudio;
    a.each(i, function (ch) {
      if (!ch.active || !!paused === ch.paused) return;
      if (paused) {
        ch.offset = ch.src ? a.elapsed(ch) : 0; // one not yet heard starts from its top
        a.stop(ch);
        ch.paused = true;
      } else {
        ch.paused = false;
        a.start(ch, ch.offset);
      }
    });
  },

  // The game suspended (a hidden tab, a locked phone): the context stops its
  // clock, so every sound goes on from where it was.
  eb_web_audio_pause__deps: ['$EbAudio', 'eb_web_audio_pause_channel'],
  eb_web_audio_pause__proxy: 'sync',
  eb_web_audio_pause: function (paused) {
    var a = EbAudio;
    a.paused = !!paused;
    if (paused) {
      a.ctx.suspend().catch(function () {});
      if (a.music) a.music.el.pause();
      return;
    }
    _eb_web_audio_pause_channel(-1, 0);
    a.wake();
    a.running();
  },

  eb_web_audio_music__deps: ['$EbAudio'],
  eb_web_audio_music__proxy: 'sync',
  eb_web_audio_music: function (ptr, len, name) {
    var a = EbAudio, file = UTF8ToString(name);
    var url = URL.createObjectURL(new Blob([a.copy(ptr, len)], {type: 'audio/ogg'}));
    var el = new Audio();
    el.preload = 'auto';
    el.src = url;
    var t = {el: el, url: url, node: a.ctx.createMediaElementSource(el), wanted: false};
    t.node.connect(a.musicGain);
    el.addEventListener('ended', function () { t.wanted = false; });
    el.addEventListener('error', function () {
      console.warn('[warning] Music "' + file + '" could not be played: ' + (el.error && el.error.message));
      t.wanted = false;
    });
    var id = a.next++;
    a.tracks[id] = t;
    return id;
  },

  eb_web_audio_release_music__deps: ['$EbAudio', 'eb_web_audio_halt_music'],
  eb_web_audio_release_music__proxy: 'sync',
  eb_web_audio_release_music: function (id) {
    var a = EbAudio, t = a.tracks[id];
    if (!t) return;
    if (a.music === t) _eb_web_audio_halt_music();
    t.el.removeAttribute('src');
    t.el.load();
    t.node.disconnect();
    URL.revokeObjectURL(t.url);
    delete a.tracks[id];
  },

  eb_web_audio_play_music__deps: ['$EbAudio', 'eb_web_audio_halt_music'],
  eb_web_audio_play_music__proxy: 'sync',
  eb_web_audio_play_music: function (id, loop) {
    var a = EbAudio, t = a.tracks[id];
    if (!t) return a.fail('no such music');
    _eb_web_audio_halt_music();
    a.music = t;
    t.el.loop = !!loop;
    t.wanted = true;
    if (!a.paused) a.playTrack(t);
    return 1;
  },

  eb_web_audio_halt_music__deps: ['$EbAudio'],
  eb_web_audio_halt_music__proxy: 'sync',
  eb_web_audio_halt_music: function () {
    var t = EbAudio.music;
    if (!t) return;
    t.wanted = false;
    t.el.pause();
    t.el.currentTime = 0;
    EbAudio.music = null;
  },

  eb_web_audio_music_playing__deps: ['$EbAudio'],
  eb_web_audio_music_playing__proxy: 'sync',
  eb_web_audio_music_playing: function () {
    return EbAudio.music && EbAudio.music.wanted ? 1 : 0;
  },

  eb_web_audio_music_volume__deps: ['$EbAudio'],
  eb_web_audio_music_volume__proxy: 'sync',
  eb_web_audio_music_volume: function (volume) {
    var a = EbAudio, before = a.musicVolume;
    if (volume >= 0) {
      a.musicVolume = Math.min(volume, 128);
      a.musicGain.gain.value = a.musicVolume / 128;
    }
    return before;
  },

  eb_web_audio_music_position__deps: ['$EbAudio'],
  eb_web_audio_music_position__proxy: 'sync',
  eb_web_audio_music_position: function (seconds) {
    if (EbAudio.music) EbAudio.music.el.currentTime = seconds;
  },

  // Pictures. The browser decodes on a worker of the page's own, straight into
  // the game's memory: a caller waits only for its own picture, and a game
  // worker waiting for one leaves the main thread free.
  $EbPictures: {
    worker: null,
    source: function () {
      var answer = function (m, code) {
        var state = new Int32Array(m.memory.buffer);
        if (Atomics.compareExchange(state, m.state >> 2, 0, code) === 0) Atomics.notify(state, m.state >> 2);
      };
      // The frame's planes as RGBA. A frame is copied in its own format: a
      // conversion by the browser waits for the page's main thread, which may
      // be the very caller waiting here.
      var rgba = function (frame, planes, layout, w, h, out) {
        var f = frame.format, p = 0, x, y, i, o;
        if (f === 'RGBA' || f === 'RGBX' || f === 'BGRA' || f === 'BGRX') {
          var swap = f[0] === 'B', opaque = f[3] === 'X', s = layout[0].stride, at = layout[0].offset;
          for (y = 0; y < h; ++y)
            for (x = 0, i = at + y * s; x < w; ++x, i += 4, p += 4) {
              out[p] = planes[swap ? i + 2 : i];
              out[p + 1] = planes[i + 1];
              out[p + 2] = planes[swap ? i : i + 2];
              out[p + 3] = opaque ? 255 : planes[i + 3];
            }
          return true;
        }
        // JPEG comes as luma and chroma planes (BT.601, full range unless it says otherwise).
        var sub = f === 'I420' || f === 'I420A' ? 2 : f === 'I422' ? [2, 1] : f === 'I444' ? 1 : f === 'NV12' ? 0 : -1;
        if (sub === -1) return false;
        var sx = sub === 0 ? 2 : Array.isArray(sub) ? sub[0] : sub, sy = sub === 0 ? 2 : Array.isArray(sub) ? sub[1] : sub;
        var full = !frame.colorSpace || frame.colorSpace.fullRange !== false;
        var Y = layout[0], U = layout[1], V = sub === 0 ? layout[1] : layout[2], A = f === 'I420A' ? layout[3] : null;
        for (y = 0; y < h; ++y)
          for (x = 0; x < w; ++x, p += 4) {
            var yy = planes[Y.offset + y * Y.stride + x], cu, cv;
            o = ((y / sy) | 0);
            if (sub === 0) {
              i = U.offset + o * U.stride + ((x >> 1) << 1);
              cu = planes[i];
              cv = planes[i + 1];
            } else {
              cu = planes[U.offset + o * U.stride + ((x / sx) | 0)];
              cv = planes[V.offset + o * V.stride + ((x / sx) | 0)];
            }
            if (!full) yy = (yy - 16) * 255 / 219;
            var k = full ? 1 : 255 / 224;
            cu = (cu - 128) * k;
            cv = (cv - 128) * k;
            out[p] = yy + 1.402 * cv;
            out[p + 1] = yy - 0.344136 * cu - 0.714136 * cv;
            out[p + 2] = yy + 1.772 * cu;
            out[p + 3] = A ? planes[A.offset + y * A.stride + x] : 255;
          }
        return true;
      };
      // Where the browser has no image decoder for workers: its canvas, which
      // answers only while the main thread is free (a game worker's decode).
      var viaCanvas = function (m) {
        return createImageBitmap(new Blob([m.bytes]), {premultiplyAlpha: 'none', colorSpaceConversion: 'none'})
          .then(function (bitmap) {
            var w = bitmap.width, h = bitmap.height;
            if (w !== m.width || h !== m.height) return 4;
            var g = new OffscreenCanvas(w, h).getContext('2d', {willReadFrequently: true});
            g.drawImage(bitmap, 0, 0);
            bitmap.close();
            return g.getImageData(0, 0, w, h).data;
          });
      };
      var viaDecoder = function (m) {
        var type = new Uint8Array(m.bytes, 0, 1)[0] === 0x89 ? 'image/png' : 'image/jpeg';
        var decoder = new ImageDecoder({data: m.bytes, type: type, premultiplyAlpha: 'none',
                                        colorSpaceConversion: 'none'});
        return decoder.decode().then(function (result) {
          var frame = result.image, w = frame.displayWidth, h = frame.displayHeight;
          decoder.close();
          if (w !== m.width || h !== m.height) {
            frame.close();
            return 4;
          }
          var planes = new Uint8Array(frame.allocationSize());
          return frame.copyTo(planes).then(function (layout) {
            var out = new Uint8ClampedArray(w * h * 4), ok = rgba(frame, planes, layout, w, h, out);
            frame.close();
            return ok ? out : 3;
          });
        });
      };
      onmessage = function (e) {
        var m = e.data;
        var decode = typeof ImageDecoder !== 'undefined' ? viaDecoder
                   : typeof OffscreenCanvas !== 'undefined' ? viaCanvas : null;
        if (!decode) return answer(m, 5);
        decode(m).then(function (pixels) {
          if (typeof pixels === 'number') return answer(m, pixels);
          var state = new Int32Array(m.memory.buffer);
          // A caller that gave up owns its memory again: nothing is written.
          if (Atomics.compareExchange(state, m.state >> 2, 0, 1) !== 0) return;
          new Uint8Array(m.memory.buffer).set(pixels, m.pixels);
          Atomics.store(state, m.state >> 2, 2);
          Atomics.notify(state, m.state >> 2);
        }).catch(function () { answer(m, 3); });
      };
      postMessage('ready');
    },
    // Started with the page, before the game: a worker started later would
    // wait for the event loop that the first decode holds.
    start: function () {
      var url = URL.createObjectURL(new Blob(['(' + EbPictures.source.toString() + ')()'],
                                             {type: 'text/javascript'}));
      addRunDependency('eb-pictures');
      var w = new Worker(url);
      w.onmessage = function () {
        w.onmessage = null;
        URL.revokeObjectURL(url);
        EbPictures.worker = w;
        removeRunDependency('eb-pictures');
      };
      w.onerror = function (e) {
        console.error('emberball: the picture decoder did not start: ' + e.message);
        removeRunDependency('eb-pictures');
      };
    }
  },
  $EbPictures__postset: 'if (typeof ENVIRONMENT_IS_PTHREAD === "undefined" || !ENVIRONMENT_IS_PTHREAD) EbPictures.start();',

  eb_web_picture_decode__deps: ['$EbPictures'],
  eb_web_picture_decode__proxy: 'sync',
  eb_web_picture_decode: function (bytes, len, state, pixels, width, height) {
    if (!EbPictures.worker) return 0;
    var copy = HEAPU8.slice(bytes, bytes + len).buffer;
    EbPictures.worker.postMessage({memory: wasmMemory, bytes: copy, state: state, pixels: pixels, width: width,
                                   height: height}, [copy]);
    return 1;
  },

  // Text, drawn by the browser with the game's font file as a FontFace.
  $EbFont: {
    families: {},
    faces: [null],
    last: null,
    context: null,
    g: function () {
      if (!EbFont.context) {
        var c = typeof OffscreenCanvas !== 'undefined' ? new OffscreenCanvas(1, 1) : document.createElement('canvas');
        EbFont.context = c.getContext('2d', {willReadFrequently: true});
      }
      return EbFont.context;
    },
    use: function (face) {
      var g = EbFont.g();
      g.font = face.css;
      return g;
    },
    // Lines as SDL_ttf breaks them: at line breaks, and at the last space that
    // keeps a line within `wrap` (a word wider than that alone on its line,
    // broken where it must be).
    lines: function (face, text, wrap) {
      var g = EbFont.use(face), out = [];
      text.split('\n').forEach(function (para) {
        if (wrap <= 0) return out.push(para);
        var line = '';
        para.split(' ').forEach(function (word, i) {
          var tryLine = i === 0 ? word : line + ' ' + word;
          if (i === 0 || g.measureText(tryLine).width <= wrap) {
            line = tryLine;
            return;
          }
          out.push(line);
          line = word;
        });
        while (line.length > 1 && g.measureText(line).width > wrap) {
          var chars = Array.from(line), n = chars.length - 1;
          while (n > 1 && g.measureText(chars.slice(0, n).join('')).width > wrap) --n;
          out.push(chars.slice(0, n).join(''));
          line = chars.slice(n).join('');
        }
        out.push(line);
      });
      return out;
    },
    layout: function (face, text, wrap) {
      var g = EbFont.use(face), wraps = wrap > 0 || text.indexOf('\n') >= 0;
      var lines = wraps ? EbFont.lines(face, text, wrap) : [text];
      var widths = lines.map(function (l) { return Math.ceil(g.measureText(l).width); });
      var w = Math.max.apply(null, widths.concat([0]));
      var h = lines.length === 1 ? face.height : face.height + (lines.length - 1) * face.skip;
      return {face: face, lines: lines, widths: widths, width: w, height: h};
    }
  },

  eb_web_font_open__deps: ['$EbFont'],
  eb_web_font_open__proxy: 'sync',
  eb_web_font_open: function (bytes, len, size, why, whySize) {
    var key = bytes + ':' + len, family = EbFont.families[key];
    try {
      if (!family) {
        family = 'ebfont' + Object.keys(EbFont.families).length;
        var ff = new FontFace(family, HEAPU8.slice(bytes, bytes + len).buffer);
        if (ff.status === 'error') throw new Error('the browser does not take this font');
        (self.fonts || document.fonts).add(ff);
        EbFont.families[key] = family;
      }
      var face = {css: size + 'px "' + family + '"'};
      var m = EbFont.use(face).measureText('Hg');
      var ascent = m.fontBoundingBoxAscent, descent = m.fontBoundingBoxDescent;
      if (ascent === undefined) { // a browser without font metrics
        ascent = m.actualBoundingBoxAscent * 1.2;
        descent = m.actualBoundingBoxDescent * 1.2;
      }
      face.ascent = Math.ceil(ascent);
      face.height = face.ascent + Math.ceil(descent);
      face.skip = face.height;
      EbFont.faces.push(face);
      return EbFont.faces.length - 1;
    } catch (e) {
      stringToUTF8('font: ' + e.message, why, whySize);
      return 0;
    }
  },

  eb_web_font_close__deps: ['$EbFont'],
  eb_web_font_close__proxy: 'sync',
  eb_web_font_close: function (id) {
    EbFont.faces[id] = null;
    if (EbFont.last && EbFont.last.face === EbFont.faces[id]) EbFont.last = null;
  },

  eb_web_font_measure__deps: ['$EbFont'],
  eb_web_font_measure__proxy: 'sync',
  eb_web_font_measure: function (id, text, wrap, out) {
    var l = EbFont.layout(EbFont.faces[id], UTF8ToString(text), wrap);
    HEAP32[out >> 2] = l.width;
    HEAP32[(out >> 2) + 1] = l.height;
  },

  // How many bytes of the UTF-8 text fit within `pixels`.
  eb_web_font_fitting__deps: ['$EbFont'],
  eb_web_font_fitting__proxy: 'sync',
  eb_web_font_fitting: function (id, text, pixels) {
    var g = EbFont.use(EbFont.faces[id]), chars = Array.from(UTF8ToString(text));
    var lo = 0, hi = chars.length;
    while (lo < hi) {
      var mid = (lo + hi + 1) >> 1;
      if (g.measureText(chars.slice(0, mid).join('')).width <= pixels) lo = mid;
      else hi = mid - 1;
    }
    return lengthBytesUTF8(chars.slice(0, lo).join(''));
  },

  // Lays the text out and answers its size; eb_web_font_draw then draws it.
  eb_web_font_layout__deps: ['$EbFont'],
  eb_web_font_layout__proxy: 'sync',
  eb_web_font_layout: function (id, text, wrap, out) {
    var l = EbFont.last = EbFont.layout(EbFont.faces[id], UTF8ToString(text), wrap);
    HEAP32[out >> 2] = l.width;
    HEAP32[(out >> 2) + 1] = l.height;
  },

  // White text's coverage, `width` x `height` from the top left, into `alpha`.
  eb_web_font_draw__deps: ['$EbFont'],
  eb_web_font_draw__proxy: 'sync',
  eb_web_font_draw: function (align, width, height, alpha) {
    var l = EbFont.last;
    if (!l || width <= 0 || height <= 0) return;
    var g = EbFont.g();
    if (g.canvas.width < width || g.canvas.height < height) {
      g.canvas.width = Math.max(g.canvas.width, width);
      g.canvas.height = Math.max(g.canvas.height, height);
    }
    g.clearRect(0, 0, width, height);
    g.font = l.face.css;
    g.fillStyle = '#fff';
    g.textBaseline = 'alphabetic';
    l.lines.forEach(function (line, i) {
      var x = align === 1 ? Math.floor((l.width - l.widths[i]) / 2) : align === 2 ? l.width - l.widths[i] : 0;
      g.fillText(line, x, l.face.ascent + i * l.face.skip);
    });
    var rgba = g.getImageData(0, 0, width, height).data;
    for (var p = 0, n = width * height; p < n; ++p) HEAPU8[alpha + p] = rgba[4 * p + 3];
  },

  eb_web_vibrate__proxy: 'sync',
  eb_web_vibrate: function (ms) {
    // Before the first touch the browser refuses, with an error on the console.
    if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return;
    if (navigator.vibrate) navigator.vibrate(ms);
  }
});
