#!/usr/bin/env bash
# Builds Bullet's static libraries (dynamics, collision, linear math) from the
# Debian source of the installed libbullet-dev, with Debian's own flags, into
# ${XDG_CACHE_HOME:-~/.cache}/stilts-native/bullet. With them there, CMake links
# the headless program (stilts) statically: Bullet and the C++ runtime inside
# it, so that a run spends no time in the dynamic loader. Without them it
# links the shared libraries, as the tests and the window program always do.
# Does nothing when the cache already holds this version. Prints the folder.
set -euo pipefail

say() { echo "static-bullet: $*" >&2; }
CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/stilts-native
OUT=$CACHE/bullet
VERSION=$(dpkg-query -W -f='${Version}' libbullet-dev)
if [ -f "$OUT/VERSION" ] && [ "$(cat "$OUT/VERSION")" = "$VERSION" ] &&
  [ -f "$OUT/lib/libBulletDynamics.a" ]; then
  echo "$OUT"
  exit 0
fi
JOBS=$(nproc 2>/dev/null || echo 2)
work=$(mktemp -d "$CACHE.building.XXXXXX" 2>/dev/null || { mkdir -p "$CACHE" && mktemp -d "$CACHE.building.XXXXXX"; })
trap 'rm -rf "$work"' EXIT

# Source packages need deb-src entries (web/build-deps.sh adds them beside the
# machine's Debian entries).
if ! apt-cache showsrc bullet 2>/dev/null | grep -q '^Package:'; then
  say "no deb-src entry for bullet: run web/build-deps.sh once, or add one"
  exit 1
fi
say "Bullet $VERSION from its Debian source"
(cd "$work" && apt-get source -qq "bullet=$VERSION" >/dev/null 2>&1) ||
  (cd "$work" && apt-get source -qq bullet >/dev/null)
src=$(find "$work" -maxdepth 1 -type d -name 'bullet-*' | head -1)
[ -n "$src" ] || { say "the source package did not unpack"; exit 1; }
# Debian's flags (its rules: RelWithDebInfo, single precision, hardening), so
# that the physics computes exactly as with the shared libraries.
CXXF="$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS) -fPIC"
cmake -S "$src" -B "$work/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="$CXXF" \
  -DUSE_DOUBLE_PRECISION=OFF -DBUILD_SHARED_LIBS=OFF -DBUILD_EXTRAS=OFF \
  -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
  -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF \
  -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF >"$work/cmake.log" 2>&1 ||
  { tail -20 "$work/cmake.log" >&2; exit 1; }
cmake --build "$work/build" -j"$JOBS" --target BulletDynamics BulletCollision LinearMath \
  >"$work/build.log" 2>&1 || { tail -30 "$work/build.log" >&2; exit 1; }
rm -rf "$OUT"
mkdir -p "$OUT/lib"
for l in BulletDynamics BulletCollision LinearMath; do
  cp "$(find "$work/build" -name "lib$l.a" | head -1)" "$OUT/lib/"
done
echo "$VERSION" >"$OUT/VERSION"
say "built into $OUT"
echo "$OUT"
