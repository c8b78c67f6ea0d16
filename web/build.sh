#!/usr/bin/env bash
# Builds the browser version into build-web/site, ready for any static host:
# installs the toolchain and builds the libraries once (web/build-deps.sh),
# then the game's own sources with emscripten (build-web/program, and a
# build for WebAssembly SIMD in build-web-simd), draws the
# icons with the desktop build's offscreen renderer, and publishes the site
# (web/publish.js: hashed names, brotli and gzip copies, service worker,
# manifest).
#   web/build.sh [--test]   --test also installs the browser test's modules
# Prints the site folder (and with --test the node modules folder) last.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
export NODE_PATH=/usr/share/nodejs  # emscripten's JavaScript optimizer needs Debian's acorn
# Not a process substitution: its failure would be lost, and the empty list
# would stop the script with "DIRS[0]: unbound variable" instead of the reason.
if ! DEPS_OUT=$(web/build-deps.sh "$@"); then
  echo "web: web/build-deps.sh failed (its reason is above); the page was not built" >&2
  exit 1
fi
mapfile -t DIRS <<<"$DEPS_OUT"
if [ -z "${DIRS[0]:-}" ]; then
  echo "web: web/build-deps.sh printed no library folder; the page was not built" >&2
  exit 1
fi
DEPS=${DIRS[0]}
echo "web: building the page with the libraries in $DEPS" >&2
mkdir -p build-web
LAUNCHER=()
command -v ccache >/dev/null && LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Two builds of the program: build-web for every browser, build-web-simd for
# those with WebAssembly SIMD (Bullet's vector code; the page picks it when the
# browser can run it). Its program goes beside the other as stilts-simd.*.
: >build-web/build.log
for variant in plain simd; do
  dir=build-web
  simd=OFF
  [ "$variant" = simd ] && dir=build-web-simd simd=ON
  emcmake cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DSTILTS_WEB_DEPS="$DEPS" \
    -DSTILTS_WEB_SIMD=$simd "${LAUNCHER[@]}" >>build-web/build.log 2>&1 ||
    { tail -30 build-web/build.log >&2; exit 1; }
  cmake --build "$dir" -j"$JOBS" --target stilts >>build-web/build.log 2>&1 ||
    { grep -E 'error|Error' -A5 build-web/build.log | head -60 >&2; exit 1; }
done
cp build-web-simd/program/stilts.js build-web/program/stilts-simd.js
cp build-web-simd/program/stilts.wasm build-web/program/stilts-simd.wasm
# Both read the same packed content; the page downloads it once.
cmp -s build-web-simd/program/stilts.data build-web/program/stilts.data ||
  { echo "web: the two builds packed different content (stilts.data)" >&2; exit 1; }

# The icons come from a frame of the game: the desktop program draws it
# offscreen (the build test.sh makes, or one of its own here).
NATIVE=${STILTS_NATIVE_BUILD:-build}
if [ ! -f "$NATIVE/CMakeCache.txt" ]; then
  cmake -S . -B "$NATIVE" -DCMAKE_BUILD_TYPE=Release -DSTILTS_BUILD_APP=ON "${LAUNCHER[@]}" \
    >>build-web/build.log 2>&1 || { tail -30 build-web/build.log >&2; exit 1; }
fi
cmake --build "$NATIVE" -j"$JOBS" --target stilts stilts_window >>build-web/build.log 2>&1 ||
  { grep -E 'error|Error' -A5 build-web/build.log | head -60 >&2; exit 1; }
PICTURE=build-web/icon-frame.png
rm -rf build-web/icon-data
"$NATIVE/stilts" --headless --level 1 --seed 1 --lang en --data-dir build-web/icon-data \
  --screenshot "$PICTURE" --at-frame 20 >>build-web/build.log 2>&1 ||
  { tail -20 build-web/build.log >&2; exit 1; }
node web/publish.js build-web/program build-web/site "$PICTURE" 2>>build-web/build.log ||
  { tail -20 build-web/build.log >&2; exit 1; }
echo "$PWD/build-web/site"
[ ${#DIRS[@]} -gt 1 ] && echo "${DIRS[1]}"
exit 0
