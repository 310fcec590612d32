// The data folder on IndexedDB. It is loaded before the game starts (the
// game reads its preferences and save file at once) and written back after
// every durable write, coalesced, and when the page is hidden or closed.
// A browser that refuses storage (private mode, no IndexedDB, no quota)
// still plays: the folder stays in memory and ONE warning says that
// progress will not be kept.
//
// In the console: "Storage loaded: ..." (or "Storage refused: ..."), then
// "Storage synced" after each flush. Module.ebStorage.status is "loading",
// "ready" or "refused"; Module.ebStorage.flush() resolves once everything
// written so far is stored.
mergeInto(LibraryManager.library, {
  $ebStorage__deps: ['$FS', '$IDBFS'],
  $ebStorage__postset: 'if (!ENVIRONMENT_IS_PTHREAD) addOnPreRun(ebStorage.load);',
  $ebStorage: {
    status: 'loading',
    folder: '',
    syncing: false,
    wanted: false,
    waiters: [],
    syncs: 0,
    warned: false,

    // The page's data folder (app/web_main.cpp).
    defaultFolder: '/data',

    refuse: function (why) {
      ebStorage.status = 'refused';
      if (ebStorage.warned) return;
      ebStorage.warned = true;
      console.warn('Storage refused: progress will not be kept (' + why + ')');
      if (typeof document === 'undefined' || !document.body) return;
      var banner = document.createElement('div');
      banner.id = 'eb-storage-warning';
      banner.setAttribute('role', 'status');
      banner.textContent = 'This browser does not keep saved games here: progress will not be kept.';
      banner.style.cssText =
        'position:fixed;left:0;right:0;top:0;padding:6px 12px;font:14px sans-serif;text-align:center;' +
        'color:#fff;background:rgba(120,30,10,.85);z-index:10;pointer-events:none;';
      document.body.appendChild(banner);
      setTimeout(function () {
        banner.remove();
      }, 8000);
    },

    load: function () {
      var dir = (Module['ebDataFolder'] || ebStorage.defaultFolder).replace(/\/+$/, '');
      ebStorage.folder = dir;
      Module['ebStorage'] = {
        get status() {
          return ebStorage.status;
        },
        get syncs() {
          return ebStorage.syncs;
        },
        flush: ebStorage.flush,
        readStored: ebStorage.readStored,
      };
      // Tests compare what the page stores with the desktop's files.
      var test = Module['emberball'] && Module['emberball']['test'];
      if (test && !test['readFile']) test['readFile'] = ebStorage.readStored;
      FS.mkdirTree(dir);
      if (typeof indexedDB === 'undefined' || !indexedDB) return ebStorage.refuse('this browser has no IndexedDB');
      try {
        FS.mount(IDBFS, {}, dir);
      } catch (e) {
        return ebStorage.refuse(String(e && e.message ? e.message : e));
      }
      addRunDependency('eb-storage');
      var settled = false;
      var settle = function (err) {
        if (settled) return;
        settled = true;
        if (err) {
          // What was read may be partial: never write it back over what is stored.
          ebStorage.refuse(String(err && err.message ? err.message : err));
        } else {
          ebStorage.status = 'ready';
          var count = 0;
          (function walk(path) {
            FS.readdir(path).forEach(function (name) {
              if (name === '.' || name === '..') return;
              var child = path + '/' + name;
              if (FS.isDir(FS.stat(child).mode)) walk(child);
              else count++;
            });
          })(dir);
          console.log('Storage loaded: ' + count + ' files in ' + dir);
          if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function () {});
        }
        removeRunDependency('eb-storage');
      };
      // Some private modes never answer instead of failing.
      setTimeout(function () {
        settle('IndexedDB did not answer');
      }, 10000);
      try {
        FS.syncfs(true, settle);
      } catch (e) {
        settle(e);
      }
      var flushNow = function () {
        if (document.visibilityState === 'hidden') ebStorage.sync();
      };
      document.addEventListener('visibilitychange', flushNow);
      window.addEventListener('pagehide', function () {
        ebStorage.sync();
      });
    },

    // One flush at a time; writes during one make another afterwards.
    sync: function () {
      if (ebStorage.status !== 'ready') {
        var waiting = ebStorage.waiters.splice(0);
        waiting.forEach(function (w) {
          w(false);
        });
        return;
      }
      if (ebStorage.syncing) {
        ebStorage.wanted = true;
        return;
      }
      ebStorage.syncing = true;
      ebStorage.wanted = false;
      var waiting = ebStorage.waiters.splice(0);
      FS.syncfs(false, function (err) {
        ebStorage.syncing = false;
        if (err) {
          ebStorage.refuse('writing to IndexedDB failed: ' + String(err && err.message ? err.message : err));
        } else {
          ebStorage.syncs++;
          console.log('Storage synced');
        }
        waiting.forEach(function (w) {
          w(!err);
        });
        if (ebStorage.wanted || ebStorage.waiters.length) ebStorage.sync();
      });
    },

    flush: function () {
      return new Promise(function (resolve) {
        ebStorage.waiters.push(resolve);
        ebStorage.sync();
      });
    },

    // The stored copy of a file of the data folder (null: none), once
    // everything written so far is stored.
    readStored: function (name) {
      return ebStorage.flush().then(function () {
        return new Promise(function (resolve) {
          if (ebStorage.status !== 'ready') return resolve(null);
          var open = indexedDB.open(ebStorage.folder);
          open.onerror = function () {
            resolve(null);
          };
          open.onsuccess = function () {
            var db = open.result;
            var done = function (bytes) {
              db.close();
              resolve(bytes);
            };
            try {
              var get = db.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').get(ebStorage.folder + '/' + name);
              get.onsuccess = function () {
                done(get.result && get.result.contents ? new Uint8Array(get.result.contents) : null);
              };
              get.onerror = function () {
                done(null);
              };
            } catch (e) {
              done(null);
            }
          };
        });
      });
    },

    scheduled: false,
    // Several writes in one frame make one flush.
    soon: function () {
      // A hidden page may be closed any moment: at once.
      if (typeof document !== 'undefined' && document.visibilityState === 'hidden') return ebStorage.sync();
      if (ebStorage.scheduled) return;
      ebStorage.scheduled = true;
      setTimeout(function () {
        ebStorage.scheduled = false;
        ebStorage.sync();
      }, 0);
    },
  },

  eb_web_storage_sync__proxy: 'async',
  eb_web_storage_sync__deps: ['$ebStorage'],
  eb_web_storage_sync: function () {
    ebStorage.soon();
  },
});
