#!/usr/bin/env bash
# Builds the browser version into build-web/site (index.html, stilts.js,
# stilts.wasm, stilts.data): installs the toolchain and builds the libraries
# once (web/build-deps.sh), then the game's own sources with emscripten.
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
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DSTILTS_WEB_DEPS="$DEPS" "${LAUNCHER[@]}" \
  >build-web/build.log 2>&1 ||
  { tail -30 build-web/build.log >&2; exit 1; }
cmake --build build-web -j"$JOBS" --target stilts >>build-web/build.log 2>&1 ||
  { grep -E 'error|Error' -A5 build-web/build.log | head -60 >&2; exit 1; }
echo "$PWD/build-web/site"
[ ${#DIRS[@]} -gt 1 ] && echo "${DIRS[1]}"
exit 0
