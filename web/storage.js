// The browser's side of the progress store (placed before the program's own
// JavaScript): the store's folder lives in IndexedDB, read in before main
// runs, and written back after each change the program reports. One save is
// one IndexedDB transaction, so a change is stored whole or not at all.
var STILTS_DATA_DIR = '/stilts-data';
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir(STILTS_DATA_DIR);
  FS.mount(IDBFS, {}, STILTS_DATA_DIR);
  addRunDependency('stilts-storage');
  FS.syncfs(true, function (err) {
    if (err) console.warn('stilts: cannot read the browser storage (' + err + '); progress starts from defaults');
    removeRunDependency('stilts-storage');
  });
});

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
