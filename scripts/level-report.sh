#!/usr/bin/env bash
# Plays every level of the game scene with the bot and with the blind players,
# prints the table (docs/LEVELS.md carries it) and fails on a level that breaks
# a rule of the pack. Builds the report program first when it is missing.
#   scripts/level-report.sh [--jobs N] [--levels A-B] [--content DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${STILTS_BUILD_DIR:-$root/build}
if [ ! -x "$build/stilts-level-report" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target stilts_level_report -j"$(nproc)" >/dev/null
fi
jobs=${LEVEL_REPORT_JOBS:-4}
exec "$build/stilts-level-report" --content "$root/content" --jobs "$jobs" "$@"
