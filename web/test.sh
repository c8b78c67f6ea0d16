#!/usr/bin/env bash
# Builds the browser version and tests it: the file server under hostile
# requests (web/test/serve.test.js), then the page in Debian's Chromium
# (headless, software WebGL) in a phone's touch viewport
# (web/test/browser.test.js).
set -euo pipefail
cd "$(dirname "$0")/.."
node --test web/test/serve.test.js
mapfile -t OUT < <(web/build.sh --test)
[ ${#OUT[@]} -eq 2 ] || { echo "web: the build did not finish" >&2; exit 1; }
STILTS_WEB_SITE=${OUT[0]} NODE_PATH=${OUT[1]} \
  node --test --test-concurrency=1 web/test/browser.test.js
