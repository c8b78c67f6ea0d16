// The browser's side of the progress store (placed before the program's own
// JavaScript): the store's folder lives in IndexedDB, read in before main
// runs, and written back after each change the program reports. One save is
// one IndexedDB transaction, so a change is stored whole or not at all.
var STILTS_DATA_DIR = '/stilts-data';
// Damaged store files the program moved aside: the newest few are kept for a
// look, older ones go, so a file that keeps breaking cannot fill the storage.
var STILTS_DAMAGED_KEPT = 3;

// IDBFS keeps the folder in a database named after it, in one object store.
// A database that lost its store (an old or broken copy) would fail every
// read and save: it gets the store back, one version up, before the mount.
function stiltsRepairDatabase(done) {
  var idb = typeof indexedDB !== 'undefined' ? indexedDB : null;
  if (!idb) return done();
  var open;
  try {
    open = idb.open(STILTS_DATA_DIR);
  } catch (e) {
    return done();
  }
  open.onerror = function (e) {
    e.preventDefault();
    done();
  };
  open.onsuccess = function () {
    var db = open.result;
    var version = db.version;
    var ok = db.objectStoreNames.contains(IDBFS.DB_STORE_NAME);
    if (ok) {
      var tx = db.transaction(IDBFS.DB_STORE_NAME, 'readonly');
      ok = tx.objectStore(IDBFS.DB_STORE_NAME).indexNames.contains('timestamp');
    }
    db.close();
    if (ok) {
      IDBFS.DB_VERSION = Math.max(IDBFS.DB_VERSION, version);
      return done();
    }
    // A database just made by the open above is version 1 and empty: not damage.
    var wasThere = version > 1 || db.objectStoreNames.length > 0;
    var fix = idb.open(STILTS_DATA_DIR, Math.max(IDBFS.DB_VERSION, version + 1));
    fix.onupgradeneeded = function () {
      var store = fix.result.objectStoreNames.contains(IDBFS.DB_STORE_NAME)
        ? fix.transaction.objectStore(IDBFS.DB_STORE_NAME)
        : fix.result.createObjectStore(IDBFS.DB_STORE_NAME);
      if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', { unique: false });
    };
    fix.onsuccess = function () {
      IDBFS.DB_VERSION = fix.result.version;
      fix.result.close();
      if (wasThere) console.warn('[warn] stilts: the browser storage had lost its progress table; made it again');
      done();
    };
    fix.onerror = function (e) {
      e.preventDefault();
      done();
    };
  };
}

Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  // The page's tests look into the folder.
  Module['FS'] = FS;
  FS.mkdir(STILTS_DATA_DIR);
  FS.mount(IDBFS, {}, STILTS_DATA_DIR);
  addRunDependency('stilts-storage');
  stiltsRepairDatabase(function () {
    FS.syncfs(true, function (err) {
      if (err) console.warn('stilts: cannot read the browser storage (' + err + '); progress starts from defaults');
      removeRunDependency('stilts-storage');
    });
  });
});

// The moved-aside copies ("<file>.damaged-<seconds>[-<n>]"), oldest first.
function stiltsPruneDamaged() {
  var names;
  try {
    names = FS.readdir(STILTS_DATA_DIR);
  } catch (e) {
    return;
  }
  var aside = [];
  names.forEach(function (n) {
    var m = /\.damaged-(\d+)(?:-(\d+))?$/.exec(n);
    if (m) aside.push({ name: n, at: Number(m[1]), n: Number(m[2] || 0) });
  });
  aside.sort(function (a, b) { return a.at - b.at || a.n - b.n; });
  aside.slice(0, Math.max(0, aside.length - STILTS_DAMAGED_KEPT)).forEach(function (f) {
    try {
      FS.unlink(STILTS_DATA_DIR + '/' + f.name);
    } catch (e) {
      // gone already
    }
  });
}

// Saves run one at a time; a change during a save is carried by the next one.
var stiltsSaving = false;
var stiltsSaveAgain = false;
Module['stiltsStorageIdle'] = true;
Module['stiltsPersist'] = function () {
  if (stiltsSaving) {
    stiltsSaveAgain = true;
    return;
  }
  stiltsSaving = true;
  Module['stiltsStorageIdle'] = false;
  stiltsPruneDamaged();
  FS.syncfs(false, function (err) {
    stiltsSaving = false;
    if (err) console.error('stilts: cannot save progress in the browser storage (' + err + ')');
    if (stiltsSaveAgain) {
      stiltsSaveAgain = false;
      Module['stiltsPersist']();
    } else {
      Module['stiltsStorageIdle'] = true;
    }
  });
};
