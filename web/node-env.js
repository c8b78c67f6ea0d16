// Under node the program sees node's environment (STILTS_CONTENT_DIR and
// the like), as a native program would.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (var k in process.env) ENV[k] = process.env[k];
});
