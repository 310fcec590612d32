// The page around the canvas: its size and the letterbox, presses, keys,
// visibility, and fullscreen on a phone. Events go to the game's frontend
// (platform/web/frontend.cpp) as they come; it applies them at the next frame.
mergeInto(LibraryManager.library, {
  $EbPage: {
    aspect: 16 / 9,
    canvas: null,
    // The browser's key names as the game's (the desktop's) key codes.
    keyCode: function (e) {
      if (e.code === 'NumpadEnter') return 0x40000058;
      var named = {
        Escape: 27, Enter: 13, Backspace: 8, Tab: 9, ' ': 32, Delete: 127,
        ArrowRight: 0x4000004f, ArrowLeft: 0x40000050, ArrowDown: 0x40000051, ArrowUp: 0x40000052,
        Pause: 0x40000048, Home: 0x4000004a, PageUp: 0x4000004b, End: 0x4000004d, PageDown: 0x4000004e,
        BrowserBack: 27, GoBack: 27
      };
      if (e.key in named) return named[e.key];
      var f = /^F([0-9]{1,2})$/.exec(e.key);
      if (f && f[1] >= 1 && f[1] <= 12) return 0x4000003a + (f[1] - 1);
      if (e.key.length === 1 && e.key.charCodeAt(0) < 128) return e.key.toLowerCase().charCodeAt(0);
      return 0;
    },
    // The canvas at the game's aspect, as large as the page allows, drawn at
    // the screen's own pixels.
    layout: function () {
      var c = EbPage.canvas;
      var vw = document.documentElement.clientWidth || window.innerWidth;
      var vh = document.documentElement.clientHeight || window.innerHeight;
      var w = vw, h = vw / EbPage.aspect;
      if (h > vh) {
        h = vh;
        w = vh * EbPage.aspect;
      }
      c.style.width = w + 'px';
      c.style.height = h + 'px';
      c.style.left = (vw - w) / 2 + 'px';
      c.style.top = (vh - h) / 2 + 'px';
      var dpr = window.devicePixelRatio || 1;
      var pw = Math.max(1, Math.round(w * dpr)), ph = Math.max(1, Math.round(h * dpr));
      if (c.width !== pw || c.height !== ph) {
        c.width = pw;
        c.height = ph;
      }
    },
    // A point of the page in canvas pixels; the margins lie outside the canvas.
    toCanvas: function (clientX, clientY) {
      var c = EbPage.canvas, r = c.getBoundingClientRect();
      return [(clientX - r.left) * c.width / r.width, (clientY - r.top) * c.height / r.height];
    },
    press: function (clientX, clientY) {
      var p = EbPage.toCanvas(clientX, clientY);
      Module['_eb_web_page_press'](p[0], p[1]);
    },
    // Game controllers in the standard layout, button by button: what the
    // desktop's pads do (A presses, B and Back go back, Start pauses, the D-pad moves).
    pads: {},
    padKeys: {0: 'press', 1: 27, 8: 27, 9: 0x40000048, 12: 0x40000052, 13: 0x40000051, 14: 0x40000050, 15: 0x4000004f},
    // A phone plays fullscreen and in landscape, where the browser lets a page ask.
    fullscreenOnce: function () {
      if (EbPage.askedFullscreen) return;
      EbPage.askedFullscreen = true;
      if (!window.matchMedia || !window.matchMedia('(pointer: coarse)').matches) return;
      var root = document.documentElement;
      if (!root.requestFullscreen || document.fullscreenElement) return;
      root.requestFullscreen({navigationUI: 'hide'}).then(function () {
        if (screen.orientation && screen.orientation.lock) screen.orientation.lock('landscape').catch(function () {});
      }).catch(function () {});
    }
  },

  eb_web_page_open__deps: ['$EbPage'],
  eb_web_page_open: function (width, height) {
    var c = Module['canvas'] || document.getElementById('canvas');
    EbPage.canvas = c;
    EbPage.aspect = width / height;
    EbPage.layout();
    window.addEventListener('resize', EbPage.layout);
    window.addEventListener('orientationchange', EbPage.layout);
    if (window.visualViewport) window.visualViewport.addEventListener('resize', EbPage.layout);

    var opts = {passive: false, capture: true};
    // The first finger presses; more fingers while it is down do not.
    document.addEventListener('touchstart', function (e) {
      e.preventDefault();
      if (e.touches.length !== e.changedTouches.length) return;
      var t = e.changedTouches[0];
      EbPage.press(t.clientX, t.clientY);
    }, opts);
    document.addEventListener('touchend', function (e) {
      e.preventDefault();
      EbPage.fullscreenOnce();
    }, opts);
    // No scrolling, pinching, double-tap zoom, text selection or context menu.
    ['touchmove', 'gesturestart', 'gesturechange', 'contextmenu', 'selectstart', 'dblclick'].forEach(function (type) {
      document.addEventListener(type, function (e) { e.preventDefault(); }, opts);
    });
    document.addEventListener('wheel', function (e) { if (e.ctrlKey) e.preventDefault(); }, opts);
    document.addEventListener('mousedown', function (e) {
      if (e.button !== 0) return;
      e.preventDefault();
      EbPage.press(e.clientX, e.clientY);
    }, opts);
    window.addEventListener('keydown', function (e) {
      if (e.ctrlKey || e.metaKey || e.altKey) return; // the browser's own shortcuts
      var code = EbPage.keyCode(e);
      if (!code) return;
      // Reload, fullscreen and the developer tools stay the browser's.
      if (e.key !== 'F5' && e.key !== 'F11' && e.key !== 'F12') e.preventDefault();
      if (!e.repeat) Module['_eb_web_page_key'](code);
    }, true);
    document.addEventListener('visibilitychange', function () {
      Module['_eb_web_page_hidden'](document.hidden ? 1 : 0);
    });
    if (document.hidden) Module['_eb_web_page_hidden'](1);
  },

  eb_web_page_poll_pads__deps: ['$EbPage'],
  eb_web_page_poll_pads: function () {
    if (!navigator.getGamepads) return;
    var pads = navigator.getGamepads();
    for (var i = 0; i < pads.length; ++i) {
      var pad = pads[i];
      if (!pad || pad.mapping !== 'standard') continue;
      var was = EbPage.pads[pad.index] || [];
      var now = pad.buttons.map(function (b) { return b.pressed; });
      for (var b = 0; b < now.length; ++b) {
        if (!now[b] || was[b]) continue;
        var key = EbPage.padKeys[b];
        if (key === 'press') Module['_eb_web_page_press'](-1, -1);
        else if (key) Module['_eb_web_page_key'](key);
      }
      EbPage.pads[pad.index] = now;
    }
  },

  eb_web_page_open_link: function (url) {
    // With noopener the browser answers null whether or not it opened the tab.
    window.open(UTF8ToString(url), '_blank', 'noopener');
  }
});
