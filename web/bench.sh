#!/usr/bin/env bash
# The game frame as WebAssembly under node against the native build, side by
# side on this machine: the same Google Benchmark program (bench/GameBench.cpp)
# built both ways, Release. Figures go to bench/README.md by hand.
#   web/bench.sh [FILTER]   default: the frame benchmark of the largest level
set -euo pipefail
cd "$(dirname "$0")/.."
FILTER=${1:-BM_FrameVsPhysicsStep/interleaved:0}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
export NODE_PATH=/usr/share/nodejs
mapfile -t DIRS < <(web/build-deps.sh --bench)
DEPS=${DIRS[0]}
BENCH=${DIRS[${#DIRS[@]}-1]}
LAUNCHER=()
command -v ccache >/dev/null && LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
emcmake cmake -S . -B build-web-bench -DCMAKE_BUILD_TYPE=Release -DSTILTS_WEB_DEPS="$DEPS" \
  -DSTILTS_WEB_BENCHMARK="$BENCH" "${LAUNCHER[@]}" >/dev/null
cmake --build build-web-bench -j"$JOBS" --target bench_stilts >/dev/null
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DSTILTS_BUILD_TESTS=OFF "${LAUNCHER[@]}" >/dev/null
cmake --build build-bench -j"$JOBS" --target bench_stilts >/dev/null
ARGS=(--benchmark_filter="$FILTER" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true)
export STILTS_CONTENT_DIR=$PWD/content
echo "== native"
build-bench/bench/bench_stilts "${ARGS[@]}"
echo "== WebAssembly under node $(node --version)"
# node's own fetch breaks this emscripten's loader.
node --no-experimental-fetch build-web-bench/bench/bench_stilts.js "${ARGS[@]}"
