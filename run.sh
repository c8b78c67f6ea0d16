#!/usr/bin/env bash
# Installs what is missing, builds and plays the game: in a window when there
# is a display, otherwise headless with the autoplay bot. Arguments go to the game.
#   ./run.sh --web [PORT]   builds the browser version and serves it on 127.0.0.1
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
# Bullet's static libraries, so that the headless program starts without the
# dynamic loader; without them it links the shared ones.
./scripts/static-bullet.sh >/dev/null || echo "(the headless program links Bullet's shared libraries)" >&2
if [ "${1:-}" = "--web" ]; then
  SITE=$(web/build.sh | tail -1)
  echo "Open the address below in a browser (a phone's: forward the port); Ctrl-C stops."
  exec node web/serve.js "$SITE" "${2:-8080}"
fi
JOBS=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSTILTS_BUILD_APP=ON >/dev/null
cmake --build build -j"$JOBS" --target stilts stilts_window
if [ $# -gt 0 ]; then
  exec ./build/stilts "$@"
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/stilts
fi
exec ./build/stilts --headless --autoplay
