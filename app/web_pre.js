// Runs before the game: the page's address as the game's command line, the
// log on the console line for line, and Module.emberball, the page's hooks
// and the test hook (docs/web.md).
(function () {
  if (typeof document === 'undefined') return; // the game's worker threads load this file too
  var params = new URLSearchParams(window.location.search);
  // The address's parameters that are command-line options of the desktop's game.
  var valued = ['scene', 'seed', 'dt', 'log-level', 'ads', 'ads-ready-after', 'ad-server', 'analytics-server'];
  var flags = ['no-analytics'];
  var args = Module['arguments'] || [];
  valued.forEach(function (name) {
    if (params.has(name)) args.push('--' + name, params.get(name));
  });
  flags.forEach(function (name) {
    if (params.has(name) && params.get(name) !== '0') args.push('--' + name);
  });
  Module['arguments'] = args;

  // As on the desktop's stderr: one console line per log line, at its level.
  if (!Module['printErr']) {
    Module['printErr'] = function (line) {
      if (line.startsWith('[error]') || line.startsWith('emberball:')) console.error(line);
      else if (line.startsWith('[warning]')) console.warn(line);
      else console.log(line);
      // The page follows the game's scenes (the loader holds the later worlds back until a level runs).
      var scene = /^\[info\] scene started: (.*)$/.exec(line);
      var hooks = Module['emberball'];
      if (scene && hooks && hooks['sceneStarted']) hooks['sceneStarted'](scene[1]);
    };
  }
  if (!Module['print']) Module['print'] = function (line) { console.log(line); };
  if (!Module['canvas']) Module['canvas'] = document.getElementById('canvas');

  var eb = Module['emberball'] = Module['emberball'] || {};
  eb['stepped'] = eb['stepped'] || params.get('test') === '1';
  var started;
  eb['ready'] = new Promise(function (resolve) { started = resolve; });
  var pageStarted = eb['started'];
  eb['started'] = function () {
    if (pageStarted) pageStarted();
    started(true);
  };
  eb['test'] = {
    // Runs n frames at the fixed frame time (test=1 pages only advance this way); returns how many ran.
    step: function (n) { return Module['_eb_test_step'](n === undefined ? 1 : n); },
    frame: function () { return Module['_eb_test_frame'](); },
    scene: function () { return UTF8ToString(Module['_eb_test_scene']()); },
    // Where a point of the game's 1280x720 screen is on the page, for a touch there.
    at: function (x, y) {
      var r = Module['canvas'].getBoundingClientRect();
      return {clientX: r.left + x * r.width / 1280, clientY: r.top + y * r.height / 720};
    }
  };
})();
