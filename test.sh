#!/usr/bin/env bash
# Installs what is missing, builds out of tree and runs every test: the normal
# build, the same suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# a short run of every fuzz target, and the browser version in a real browser.
# Any failure or sanitizer finding fails.
# The normal build is the Release one a packager makes, with warnings as errors.
#   STILTS_QUICK=1 ./test.sh   runs the normal build's tests only.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
# Bullet's static libraries, so that the headless program starts without the
# dynamic loader; without them it links the shared ones.
./scripts/static-bullet.sh >/dev/null || echo "(the headless program links Bullet's shared libraries)" >&2
JOBS=$(nproc 2>/dev/null || echo 2)

echo "== build and test"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSTILTS_WERROR=ON -DSTILTS_BUILD_TESTS=ON \
  -DSTILTS_BUILD_APP=ON >/dev/null
cmake --build build -j"$JOBS"
(cd build && ctest --output-on-failure -j"$JOBS")

if [ "${STILTS_QUICK:-0}" = "1" ]; then exit 0; fi

# STILTS_WEB=0 leaves the browser part out.
if [ "${STILTS_WEB:-1}" = "1" ]; then
  echo "== build the browser version and test it in Chromium"
  web/test.sh
fi

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTILTS_WERROR=ON -DSTILTS_SANITIZE=ON -DSTILTS_BUILD_TESTS=ON \
  -DSTILTS_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j"$JOBS"
(cd build-asan && ctest --output-on-failure -j"$JOBS")

echo "== fuzz every reader for a short while"
./scripts/fuzz.sh "${STILTS_FUZZ_SECONDS:-20}"
