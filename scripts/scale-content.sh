#!/usr/bin/env bash
# Writes a copy of the content folder whose level 1 is a generated track of
# about CUBES cubes (pick-up stacks of up to 20 pairs, one road unit apart), for
# timing the game at scale:
#   scripts/scale-content.sh 10000 /tmp/stilts-10k
#   build/stilts --headless --autoplay --level 1 --content-dir /tmp/stilts-10k
# The benchmarks in bench/ write the same track (bench/GameBench.cpp, GeneratedContent).
# A third argument names the content folder to copy (default: this checkout's).
set -euo pipefail
if [ $# -lt 2 ] || [ $# -gt 3 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 CUBES OUTDIR [CONTENT]" >&2
  exit 2
fi
cubes=$1
out=$2
here="$(cd "$(dirname "$0")/.." && pwd)"
from=${3:-$here/content}
mkdir -p "$out"
cp -R "$from/." "$out/"
{
  echo "# generated: about $cubes cubes"
  echo "road 6"
  placed=0
  while [ "$placed" -lt "$cubes" ]; do
    pairs=$(((cubes - placed) / 2))
    [ "$pairs" -gt 20 ] && pairs=20
    [ "$pairs" -lt 1 ] && pairs=1
    echo "stack yellow $pairs"
    echo "road 1"
    placed=$((placed + 2 * pairs))
  done
  echo "road 4"
  echo "finish 20"
} >"$out/levels/01.track"
