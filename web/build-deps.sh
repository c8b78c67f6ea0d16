#!/usr/bin/env bash
# Installs the browser toolchain (Debian's emscripten and Chromium) and builds
# the libraries the browser build links, SDL2, Bullet and Dear ImGui, from
# Debian's source packages for WebAssembly, once: they go to a cache outside
# the clone keyed by the package versions, so fresh clones reuse them.
#   web/build-deps.sh          prints the libraries' folder as its last line
#   web/build-deps.sh --test   also installs the browser test's node modules
#                              and prints their folder on the next line
#   web/build-deps.sh --bench  also builds Google Benchmark (Debian's source)
#                              and prints its folder on the last line
# Everything else goes to stderr. STILTS_WEB_CACHE moves the cache.
set -euo pipefail
. "$(dirname "$0")/../scripts/apt-wait.sh"

WANT_TEST=0
WANT_BENCH=0
for arg in "$@"; do
  case "$arg" in
    --test) WANT_TEST=1 ;;
    --bench) WANT_BENCH=1 ;;
    *) echo "web deps: unknown option $arg" >&2; exit 2 ;;
  esac
done
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
# Bump when the way the libraries are built changes.
RECIPE=4
# Bullet is most of a frame's work: built with the WebAssembly features the
# game's own code uses (saturating float-to-int, bulk memory, sign extension)
# and as bitcode, so the page's link-time optimisation reaches into it. Bullet
# throws nothing, so it is built without unwinding tables or landing pads
# (about 3% of the page's frame); the game's own code keeps -fwasm-exceptions.
BULLET_WASM_FLAGS="-fno-exceptions -mnontrapping-fptoint -mbulk-memory -msign-ext -flto"
# A second copy for browsers with WebAssembly SIMD (lib/simd): Bullet's own
# SSE code (vector maths, the constraint solver's rows) through emscripten's
# SSE headers. Bullet turns that code on for x86 on macOS and Windows only;
# its configuration header is patched to turn it on for wasm SIMD too.
BULLET_SIMD_FLAGS="$BULLET_WASM_FLAGS -msimd128 -msse2"
PUPPETEER=puppeteer-core@25

say() { echo "web deps: $*" >&2; }
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

PACKAGES=(emscripten chromium dpkg-dev xz-utils fonttools fonts-wqy-microhei
  libsdl2-dev libbullet-dev libimgui-dev nlohmann-json3-dev libcli11-dev libstb-dev)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  say "installing ${missing[*]}"
  apt_get $SUDO apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive apt_get $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

version() { dpkg-query -W -f='${Version}' "$1"; }
# The installed development packages come from the same sources we build.
EM_V=$(version emscripten)
SDL_V=$(version libsdl2-dev)
BULLET_V=$(version libbullet-dev)
IMGUI_V=$(version libimgui-dev)
KEY=$(echo "em${EM_V}-sdl${SDL_V}-bullet${BULLET_V}-imgui${IMGUI_V}-r${RECIPE}" | tr -c 'A-Za-z0-9.\n-' '_')
CACHE=${STILTS_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/stilts-web}
OUT=$CACHE/$KEY
export NODE_PATH=/usr/share/nodejs

# Source packages need deb-src entries: mirror the machine's own Debian entries.
ensure_deb_src() {
  if apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Package:'; then return; fi
  say "adding deb-src entries beside the Debian ones"
  local tmp
  tmp=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    case "$f" in *stilts-deb-src*) continue ;; esac
    # Keep the stanzas signed by Debian's archive key, as deb-src.
    awk 'BEGIN{RS="";ORS="\n\n"} /debian-archive-keyring/ && /Types:[^\n]*deb/ {
           sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$tmp"
  done
  if [ -s "$tmp" ]; then
    $SUDO install -m 644 "$tmp" /etc/apt/sources.list.d/stilts-deb-src.sources
  fi
  : >"$tmp"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    case "$f" in *stilts-deb-src*) continue ;; esac
    grep -E '^deb +[^ ]*/debian' "$f" | sed 's/^deb /deb-src /' >>"$tmp" || true
  done
  if [ -s "$tmp" ]; then
    $SUDO install -m 644 "$tmp" /etc/apt/sources.list.d/stilts-deb-src.list
  fi
  rm -f "$tmp"
  apt_get $SUDO apt-get update -qq >&2
}

# Bullet's configuration header picks its SSE code for x86 on macOS only (on
# Linux it is never on); wasm SIMD with emscripten's SSE headers takes it too.
# Without -msimd128 the header reads as before.
simd_header() {
  local from='#if (defined (__APPLE__) \&\& (!defined (BT_USE_DOUBLE_PRECISION)))'
  local to='#if ((defined (__APPLE__) || defined (__wasm_simd128__)) \&\& (!defined (BT_USE_DOUBLE_PRECISION)))'
  local arch='#if defined (__i386__) || defined (__x86_64__)$'
  local arch_to='#if defined (__i386__) || defined (__x86_64__) || defined (__wasm_simd128__)'
  [ "$(grep -c "^[[:space:]]*$from" "$1")" = 1 ] && [ "$(grep -c "^[[:space:]]*$arch" "$1")" -ge 1 ] || {
    say "$1 is not laid out as this script expects (Bullet's SSE switch): update simd_header"
    exit 1
  }
  # The first x86 test after the macOS one is its own.
  sed -i -e "s/^\([[:space:]]*\)$from/\1$to/" \
    -e "/__wasm_simd128__/,/__x86_64__/ s/^\([[:space:]]*\)$arch/\1$arch_to/" "$1"
  [ "$(grep -c '__wasm_simd128__' "$1")" = 2 ] || { say "$1: the SSE switch was not patched"; exit 1; }
}

# build_bullet SOURCE BUILD FLAGS LIBDIR LOG
build_bullet() {
  emcmake cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS="$3" -DBUILD_SHARED_LIBS=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DBUILD_CPU_DEMOS=OFF -DBUILD_PYBULLET=OFF -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF \
    -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF >"$5" 2>&1 || { tail -30 "$5" >&2; exit 1; }
  cmake --build "$2" -j"$JOBS" --target BulletDynamics BulletCollision \
    LinearMath >>"$5" 2>&1 || { tail -30 "$5" >&2; exit 1; }
  mkdir -p "$4"
  find "$2" -name 'lib*.a' -exec cp {} "$4/" \;
}

build_libraries() {
  local work=$OUT.building.$$
  rm -rf "$work"
  mkdir -p "$work/src"
  trap 'rm -rf "$work"' EXIT
  ensure_deb_src
  (cd "$work/src" && apt-get source -qq libsdl2 bullet imgui >&2)
  local sdl bullet imgui
  sdl=$(find "$work/src" -maxdepth 1 -type d -name 'libsdl2-*' | head -1)
  bullet=$(find "$work/src" -maxdepth 1 -type d -name 'bullet-*' | head -1)
  imgui=$(find "$work/src" -maxdepth 1 -type d -name 'imgui-*' | head -1)
  [ -n "$sdl" ] && [ -n "$bullet" ] && [ -n "$imgui" ] || {
    say "a source package is missing in $work/src"
    exit 1
  }
  local inst=$work/out
  mkdir -p "$inst/lib" "$inst/include"

  say "SDL2 from $(basename "$sdl") ($JOBS jobs)"
  emcmake cmake -S "$sdl" -B "$work/sdl-build" -DCMAKE_BUILD_TYPE=Release -DSDL_SHARED=OFF \
    -DSDL_STATIC=ON -DSDL_TEST=OFF -DCMAKE_INSTALL_PREFIX="$inst" >"$work/sdl.log" 2>&1 ||
    { tail -30 "$work/sdl.log" >&2; exit 1; }
  cmake --build "$work/sdl-build" -j"$JOBS" >>"$work/sdl.log" 2>&1 ||
    { tail -30 "$work/sdl.log" >&2; exit 1; }
  cmake --install "$work/sdl-build" >>"$work/sdl.log" 2>&1 ||
    { tail -30 "$work/sdl.log" >&2; exit 1; }

  say "Bullet from $(basename "$bullet")"
  simd_header "$bullet/src/LinearMath/btScalar.h"
  build_bullet "$bullet" "$work/bullet-build" "$BULLET_WASM_FLAGS" "$inst/lib" "$work/bullet.log"
  say "Bullet for WebAssembly SIMD"
  build_bullet "$bullet" "$work/bullet-simd-build" "$BULLET_SIMD_FLAGS" "$inst/lib/simd" \
    "$work/bullet-simd.log"
  mkdir -p "$inst/include/bullet"
  (cd "$bullet/src" && find . -name '*.h' -exec cp --parents {} "$inst/include/bullet/" \;)

  say "Dear ImGui from $(basename "$imgui")"
  local io=$work/imgui-build
  mkdir -p "$io" "$inst/include/imgui/backends"
  # Debian's imgui keeps stb apart; its headers come from libstb-dev.
  local stb=()
  [ -e "$imgui/imstb_truetype.h" ] || stb=(-I/usr/include/stb)
  local objs=()
  for f in imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp \
    backends/imgui_impl_opengl3.cpp backends/imgui_impl_sdl.cpp; do
    local o
    o=$io/$(basename "$f" .cpp).o
    em++ -O2 -fwasm-exceptions -DIMGUI_IMPL_OPENGL_ES3 -I"$imgui" "${stb[@]}" \
      -I"$inst/include/SDL2" -c "$imgui/$f" -o "$o" &
    objs+=("$o")
  done
  wait
  for o in "${objs[@]}"; do [ -e "$o" ] || { say "ImGui: $o not built"; exit 1; }; done
  emar rcs "$inst/lib/libimgui.a" "${objs[@]}"
  cp "$imgui"/*.h "$inst/include/imgui/"
  cp "$imgui"/backends/imgui_impl_opengl3*.h "$imgui"/backends/imgui_impl_sdl.h \
    "$inst/include/imgui/backends/"
  if [ ${#stb[@]} -gt 0 ]; then
    cp /usr/include/stb/stb_truetype.h /usr/include/stb/stb_rect_pack.h \
      /usr/include/stb/stb_textedit.h "$inst/include/imgui/" 2>/dev/null || true
  fi

  {
    echo "emscripten $EM_V"
    echo "sources: $(basename "$sdl") $(basename "$bullet") $(basename "$imgui")"
    echo "Bullet: lib/ plain, lib/simd/ for WebAssembly SIMD (its SSE code)"
    echo "built $(date -u +%FT%TZ) with $JOBS jobs"
  } >"$inst/MANIFEST"
  mkdir -p "$CACHE"
  rm -rf "$OUT"
  mv "$inst" "$OUT"
  rm -rf "$work"
  trap - EXIT
}

mkdir -p "$CACHE"
# One build at a time (run.sh and test.sh may start together).
exec 9>"$CACHE/.lock"
flock 9
if [ ! -e "$OUT/MANIFEST" ]; then
  say "building SDL2, Bullet and Dear ImGui for WebAssembly into $OUT"
  start=$(date +%s)
  build_libraries
  say "built in $(($(date +%s) - start)) s"
fi
echo "$OUT"

if [ "$WANT_TEST" = 1 ]; then
  NODE_DIR=$CACHE/node-$(echo "$PUPPETEER" | tr -c 'A-Za-z0-9.\n-' '_')
  if [ ! -e "$NODE_DIR/node_modules/puppeteer-core/package.json" ]; then
    say "installing $PUPPETEER"
    mkdir -p "$NODE_DIR"
    npm install --silent --no-audit --no-fund --prefix "$NODE_DIR" "$PUPPETEER" >&2
  fi
  echo "$NODE_DIR/node_modules"
fi

if [ "$WANT_BENCH" = 1 ]; then
  BENCH_V=$(version libbenchmark-dev)
  BENCH_DIR=$CACHE/$(echo "benchmark${BENCH_V}-em${EM_V}-r${RECIPE}" | tr -c 'A-Za-z0-9.\n-' '_')
  if [ ! -e "$BENCH_DIR/MANIFEST" ]; then
    say "building Google Benchmark for WebAssembly into $BENCH_DIR"
    work=$BENCH_DIR.building.$$
    rm -rf "$work"
    mkdir -p "$work/src"
    ensure_deb_src
    (cd "$work/src" && apt-get source -qq benchmark >&2)
    src=$(find "$work/src" -maxdepth 1 -type d -name 'benchmark-*' | head -1)
    emcmake cmake -S "$src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DGIT_VERSION="${BENCH_V%%-*}" \
      -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF \
      -DCMAKE_CXX_FLAGS=-fwasm-exceptions >"$work/log" 2>&1 || { tail -30 "$work/log" >&2; exit 1; }
    cmake --build "$work/build" -j"$JOBS" --target benchmark >>"$work/log" 2>&1 ||
      { tail -30 "$work/log" >&2; exit 1; }
    mkdir -p "$work/out/include" "$work/out/lib"
    cp -r "$src/include/benchmark" "$work/out/include/"
    cp "$work/build/src/libbenchmark.a" "$work/out/lib/"
    echo "sources: $(basename "$src"), emscripten $EM_V" >"$work/out/MANIFEST"
    rm -rf "$BENCH_DIR"
    mv "$work/out" "$BENCH_DIR"
    rm -rf "$work"
  fi
  echo "$BENCH_DIR"
fi
