#!/usr/bin/env bash
# Plays the shipped levels headless with the bot in two builds and compares
# their whole logs (stdout and stderr), level by level: a change meant only
# to make the game cheaper must leave every line as it was.
#   scripts/compare-runs.sh [--content-dir DIR] BEFORE_BUILD_DIR AFTER_BUILD_DIR [LEVEL...]
# Levels 0-10 when none are given. Both builds play the same content: DIR
# when given (a fixed copy, while the levels change under the checkout),
# else each build's own. Exits 1 when any level differs and keeps both logs
# of those levels for a look.
set -euo pipefail
content=()
if [ "${1:-}" = --content-dir ]; then
  [ $# -ge 2 ] && [ -d "$2" ] || { echo "$0: --content-dir needs a folder" >&2; exit 2; }
  content=(--content-dir "$2")
  shift 2
fi
if [ $# -lt 2 ]; then
  echo "usage: $0 [--content-dir DIR] BEFORE_BUILD_DIR AFTER_BUILD_DIR [LEVEL...]" >&2
  exit 2
fi
before=$1 after=$2
shift 2
levels=("$@")
[ ${#levels[@]} -eq 0 ] && levels=(0 1 2 3 4 5 6 7 8 9 10)
for b in "$before" "$after"; do
  [ -x "$b/stilts" ] || { echo "$0: no program at $b/stilts" >&2; exit 2; }
done
work=$(mktemp -d)
differ=0
for level in "${levels[@]}"; do
  for side in before after; do
    dir=$before
    [ $side = after ] && dir=$after
    data="$work/data-$side-$level"
    mkdir -p "$data"
    "$dir/stilts" --headless --autoplay --level "$level" --data-dir "$data" "${content[@]}" \
      >"$work/$side-$level.out" 2>"$work/$side-$level.err" || true
  done
  if cmp -s "$work/before-$level.out" "$work/after-$level.out" &&
     cmp -s "$work/before-$level.err" "$work/after-$level.err"; then
    echo "level $level: same"
  else
    echo "level $level: DIFFERS ($(tail -n1 "$work/before-$level.out") | $(tail -n1 "$work/after-$level.out")), logs in $work"
    differ=1
  fi
done
[ $differ -eq 0 ] && rm -rf "$work"
exit $differ
