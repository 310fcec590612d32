// HTTP for the online table (online.cpp), on the page's main thread.
// A request the browser refuses (network down, the server does not allow
// this origin) is an error, as a refused connection is on the desktop: an ad
// request then counts as no fill. While the page is hidden, uploads go as
// beacons (or keepalive fetches), which the browser delivers even when the
// page is closed right after.
mergeInto(LibraryManager.library, {
  $ebOnline__postset: 'ebOnline.init();',
  $ebOnline__deps: ['eb_web_online_leaving'],
  $ebOnline: {
    hidden: false,
    init: function () {
      if (typeof document === 'undefined') return;
      var leaving = function () {
        ebOnline.hidden = true;
        if (runtimeInitialized) _eb_web_online_leaving();
      };
      var update = function () {
        if (document.visibilityState === 'hidden') leaving();
        else ebOnline.hidden = false;
      };
      document.addEventListener('visibilitychange', update);
      window.addEventListener('pagehide', leaving);
      window.addEventListener('pageshow', update);
      ebOnline.hidden = document.visibilityState === 'hidden';
    },
    text: function (s) {
      return s ? allocateUTF8(s) : 0;
    },
  },

  eb_web_fetch_start__proxy: 'async',
  eb_web_fetch_start__deps: ['$ebOnline', 'malloc', 'eb_web_fetch_answer', 'eb_web_fetch_abandoned'],
  eb_web_fetch_start: function (x, url, method, body, bodySize, contentType, headers, timeoutMs, maxBody, follow) {
    url = UTF8ToString(url);
    method = UTF8ToString(method);
    contentType = UTF8ToString(contentType);
    var lines = UTF8ToString(headers).split('\n');
    // A copy: fetch does not take views of the shared wasm memory.
    var payload = method === 'POST' ? HEAPU8.slice(body, body + bodySize) : null;
    var answered = false;
    var answer = function (status, bytes, headerText, type, finalUrl, error) {
      if (answered) return;
      answered = true;
      var ptr = 0;
      var size = bytes ? bytes.length : 0;
      if (size > 0) {
        ptr = _malloc(size);
        if (!ptr) {
          size = 0;
          error = 'no memory for an answer of ' + bytes.length + ' bytes';
        } else {
          HEAPU8.set(bytes, ptr);
        }
      }
      var t = ebOnline.text;
      _eb_web_fetch_answer(x, status, ptr, size, t(headerText), t(type), t(finalUrl), t(error));
    };

    var scheme = /^https?:\/\//i;
    if (!scheme.test(url)) return answer(0, null, '', '', '', 'only http and https addresses are fetched: ' + url);

    var init = { method: method, headers: new Headers(), redirect: follow ? 'follow' : 'manual', credentials: 'omit' };
    try {
      lines.forEach(function (line) {
        var colon = line.indexOf(':');
        if (colon > 0) init.headers.append(line.slice(0, colon).trim(), line.slice(colon + 1).trim());
      });
      if (payload && contentType) init.headers.set('Content-Type', contentType);
    } catch (e) {
      return answer(0, null, '', '', '', 'a request header the browser does not send: ' + e.message);
    }
    if (payload) init.body = payload;

    if (payload && ebOnline.hidden && payload.length <= 65536) {
      // The page may be gone before an answer could arrive: hand it to the browser.
      var plain = true;
      init.headers.forEach(function (v, k) {
        if (k !== 'content-type') plain = false;
      });
      try {
        if (plain && navigator.sendBeacon && navigator.sendBeacon(url, new Blob([payload], { type: contentType })))
          return answer(202, null, '', '', url, '');
      } catch (e) {
        // Refused (for example a type a beacon may not carry): the keepalive fetch below.
      }
      init.keepalive = true;
    }

    var controller = typeof AbortController !== 'undefined' ? new AbortController() : null;
    var why = '';
    var stop = function (text) {
      why = why || text;
      if (controller) controller.abort();
    };
    if (controller) init.signal = controller.signal;
    var timer = timeoutMs > 0 ? setTimeout(function () { stop('timed out after ' + timeoutMs + ' ms'); }, timeoutMs) : 0;
    var watch = setInterval(function () {
      if (_eb_web_fetch_abandoned(x)) stop('cancelled');
    }, 100);
    var done = function (status, bytes, headerText, type, finalUrl, error) {
      clearTimeout(timer);
      clearInterval(watch);
      answer(status, bytes, headerText, type, finalUrl, error);
    };

    fetch(url, init)
      .then(function (response) {
        if (response.type === 'opaqueredirect')
          return done(0, null, '', '', url,
            payload ? 'redirected: an upload follows no redirect here, since a browser hides which one it was'
                    : 'redirected, and this request follows no redirect');
        var headerText = '';
        response.headers.forEach(function (value, name) {
          headerText += name + ': ' + value + '\r\n';
        });
        var type = response.headers.get('Content-Type') || '';
        var length = Number(response.headers.get('Content-Length'));
        var tooLarge = 'answer larger than ' + maxBody + ' bytes';
        if (length > maxBody) {
          stop(tooLarge);
          return done(response.status, null, headerText, type, response.url, tooLarge);
        }
        var reader = response.body ? response.body.getReader() : null;
        if (!reader)
          return response.arrayBuffer().then(function (b) {
            var bytes = new Uint8Array(b);
            if (bytes.length > maxBody) return done(response.status, null, headerText, type, response.url, tooLarge);
            done(response.status, bytes, headerText, type, response.url, '');
          });
        var chunks = [];
        var received = 0;
        var pump = function () {
          return reader.read().then(function (part) {
            if (part.done) {
              var bytes = new Uint8Array(received);
              var at = 0;
              chunks.forEach(function (c) {
                bytes.set(c, at);
                at += c.length;
              });
              return done(response.status, bytes, headerText, type, response.url, '');
            }
            received += part.value.length;
            if (received > maxBody) {
              stop(tooLarge);
              return done(response.status, null, headerText, type, response.url, tooLarge);
            }
            chunks.push(part.value);
            return pump();
          });
        };
        return pump();
      })
      .catch(function (e) {
        // The browser tells no more than this on purpose (CORS, DNS, refused, offline).
        done(0, null, '', '', url, why || 'the browser refused the request (network or cross-origin): ' + e.message);
      });
  },
});
