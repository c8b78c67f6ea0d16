#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given seconds
# (default 60) on its corpus in fuzz/corpus/<name>. New inputs go to a scratch
# folder, so the committed corpus only changes by hand. Any crash fails.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
JOBS=$(nproc 2>/dev/null || echo 2)
BUILD=build-fuzz
CXX=clang++ CC=clang cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTILTS_WERROR=ON -DSTILTS_FUZZ=ON \
  -DSTILTS_BUILD_APP=OFF -DSTILTS_BUILD_TESTS=OFF -DSTILTS_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j"$JOBS"
status=0
for bin in "$BUILD"/fuzz/fuzz_*; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin" | sed 's/^fuzz_//')
  scratch="$BUILD/corpus-$name"
  mkdir -p "$scratch" "$BUILD/artifacts"
  # Scene files need room for deep nesting and long node lists.
  case "$name" in
    scene_*) maxlen=(-max_len=131072) ;;
    *) maxlen=() ;;
  esac
  echo "== fuzzing $name for ${SECONDS_EACH}s"
  if ! "$bin" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 "${maxlen[@]}" \
      -artifact_prefix="$BUILD/artifacts/$name-" "$scratch" "fuzz/corpus/$name" 2>"$BUILD/fuzz-$name.log"; then
    echo "fuzzer $name found a problem:" >&2
    tail -40 "$BUILD/fuzz-$name.log" >&2
    status=1
  else
    grep -E '^Done' "$BUILD/fuzz-$name.log" || true
  fi
done
exit $status
