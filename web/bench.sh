#!/usr/bin/env bash
# The game frame as WebAssembly under node against the native build, side by
# side on this machine: the same Google Benchmark program (bench/GameBench.cpp)
# built both ways, Release. Figures go to bench/README.md by hand.
#   web/bench.sh [FILTER]             the browser build's own flags, both builds
#                                     the page has (for WebAssembly SIMD and plain);
#                                     default FILTER: the frame benchmark of the
#                                     largest level
#   web/bench.sh --levels             every shipped level played whole by the bot
#                                     (BM_WholeRun) natively and in both builds:
#                                     what came of each (won, steps, coins, frames)
#                                     must be the same in all three, and how fast
#   web/bench.sh --compare [FILTER]   also -Oz, -Os and -O3, each with and without
#                                     link-time optimisation: the page's wasm size
#                                     (raw and brotli) and the frame of each, and
#                                     which one the rule picks: the smallest
#                                     (brotli) within 5% of the fastest frame
set -euo pipefail
cd "$(dirname "$0")/.."
COMPARE=0
LEVELS=0
if [ "${1:-}" = "--compare" ]; then
  COMPARE=1
  shift
elif [ "${1:-}" = "--levels" ]; then
  LEVELS=1
  shift
fi
FILTER=${1:-BM_FrameVsPhysicsStep/interleaved:0}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
export NODE_PATH=/usr/share/nodejs
mapfile -t DIRS < <(web/build-deps.sh --bench)
DEPS=${DIRS[0]}
BENCH=${DIRS[${#DIRS[@]}-1]}
LAUNCHER=()
command -v ccache >/dev/null && LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
ARGS=(--benchmark_filter="$FILTER" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true)
export STILTS_CONTENT_DIR=$PWD/content

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DSTILTS_BUILD_TESTS=OFF "${LAUNCHER[@]}" >/dev/null
cmake --build build-bench -j"$JOBS" --target bench_stilts >/dev/null

# Builds one variant (DIR [OPT LTO]; none: the build's defaults; SIMD=ON for
# the build for WebAssembly SIMD): the benchmark and the page's program.
build_variant() {
  local flags=(-DSTILTS_WEB_SIMD="${SIMD:-OFF}")
  [ -n "${2:-}" ] && flags+=(-DSTILTS_WEB_OPT="$2" -DSTILTS_WEB_LTO="$3")
  emcmake cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=Release -DSTILTS_WEB_DEPS="$DEPS" \
    -DSTILTS_WEB_BENCHMARK="$BENCH" "${flags[@]}" "${LAUNCHER[@]}" >/dev/null
  cmake --build "$1" -j"$JOBS" --target bench_stilts stilts >/dev/null
}
# The median game frame of the filter's first benchmark, in microseconds (its
# frame_us counter; the real time per iteration where it has none).
MEDIAN_JS='let t="";process.stdin.on("data",d=>t+=d).on("end",()=>{const b=JSON.parse(t).benchmarks
  .find(x=>x.aggregate_name==="median");const k={ns:1e-3,us:1,ms:1e3}[b.time_unit];
  console.log((b.frame_us!==undefined?b.frame_us:b.real_time*k).toFixed(2))})'
median_us() {
  node --no-experimental-fetch "$1/bench/bench_stilts.js" "${ARGS[@]}" --benchmark_format=json | node -e "$MEDIAN_JS"
}

# The page's two builds as it ships them: plain, and for WebAssembly SIMD.
build_page_builds() {
  build_variant build-web-bench
  SIMD=ON build_variant build-web-bench-simd
}

if [ $LEVELS -eq 1 ]; then
  build_page_builds
  RUNS=(--benchmark_filter=BM_WholeRun --benchmark_format=json)
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
  build-bench/bench/bench_stilts "${RUNS[@]}" >"$out/native.json"
  node --no-experimental-fetch build-web-bench/bench/bench_stilts.js "${RUNS[@]}" >"$out/plain.json"
  node --no-experimental-fetch build-web-bench-simd/bench/bench_stilts.js "${RUNS[@]}" >"$out/simd.json"
  node -e '
    const fs = require("fs");
    const read = (n) => JSON.parse(fs.readFileSync(process.argv[1] + "/" + n + ".json", "utf8")).benchmarks;
    const [native, plain, simd] = ["native", "plain", "simd"].map(read);
    const what = (b) => ["won", "steps", "coins", "frames"].map((k) => k + "=" + b[k]).join(" ");
    let differ = 0;
    console.log("level  native result                        x real time: native  plain  simd");
    native.forEach((b, i) => {
      const same = what(b) === what(plain[i]) && what(b) === what(simd[i]);
      if (!same) ++differ;
      const x = (r) => r.x_realtime_60fps.toFixed(0).padStart(6);
      console.log(b.name.replace(/.*level:(\d+).*/, "$1").padStart(5) + "  " + what(b).padEnd(38) +
        x(b) + " " + x(plain[i]) + " " + x(simd[i]) + (same ? "" : "  DIFFERS: plain " + what(plain[i]) +
        ", simd " + what(simd[i])));
    });
    console.log(differ ? differ + " level(s) played differently" : "every level played alike in all three");
    process.exit(differ ? 1 : 0);' "$out"
  exit $?
fi

if [ $COMPARE -eq 0 ]; then
  build_page_builds
  echo "== native"
  build-bench/bench/bench_stilts "${ARGS[@]}"
  # node's own fetch breaks this emscripten's loader.
  echo "== WebAssembly under node $(node --version), the plain build"
  node --no-experimental-fetch build-web-bench/bench/bench_stilts.js "${ARGS[@]}"
  echo "== WebAssembly under node $(node --version), the build for WebAssembly SIMD"
  node --no-experimental-fetch build-web-bench-simd/bench/bench_stilts.js "${ARGS[@]}"
  exit 0
fi

NATIVE=$(build-bench/bench/bench_stilts "${ARGS[@]}" --benchmark_format=json | node -e "$MEDIAN_JS")
echo "native frame: $NATIVE us ($FILTER, median of 5)"
ROWS=()
for opt in -O3 -Os -Oz; do
  for lto in OFF ON; do
    dir=build-web-bench${opt}-lto${lto}
    echo "building $opt LTO $lto in $dir" >&2
    build_variant "$dir" "$opt" "$lto"
    wasm=$dir/program/stilts.wasm
    raw=$(stat -c %s "$wasm")
    br=$(node -e 'const z=require("zlib");const b=require("fs").readFileSync(process.argv[1]);
      console.log(z.brotliCompressSync(b,{params:{[z.constants.BROTLI_PARAM_QUALITY]:11,
      [z.constants.BROTLI_PARAM_LGWIN]:24}}).length)' "$wasm")
    us=$(median_us "$dir")
    echo "$opt LTO $lto: wasm $raw bytes ($br brotli), frame $us us" >&2
    ROWS+=("$opt $lto $raw $br $us")
  done
done
printf '%s\n' "${ROWS[@]}" | NATIVE=$NATIVE node -e '
  const rows = require("fs").readFileSync(0, "utf8").trim().split("\n").map((l) => {
    const [opt, lto, raw, br, us] = l.split(" ");
    return { opt, lto, raw: +raw, br: +br, us: +us };
  });
  const fastest = Math.min(...rows.map((r) => r.us));
  const pick = rows.filter((r) => r.us <= fastest * 1.05).sort((a, b) => a.br - b.br)[0];
  console.log("| flags | LTO | wasm | wasm (brotli) | frame | / fastest | / native |");
  console.log("|---|---|---|---|---|---|---|");
  for (const r of rows) {
    console.log("| " + r.opt + " | " + r.lto + " | " + r.raw + " | " + r.br + " | " + r.us.toFixed(1) + " us | " +
      (r.us / fastest).toFixed(3) + " | " + (r.us / process.env.NATIVE).toFixed(2) + "x |" + (r === pick ? " picked" : ""));
  }
  console.log("picked: " + pick.opt + " LTO " + pick.lto + " (smallest within 5% of the fastest frame)");
'
