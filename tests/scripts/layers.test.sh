#!/usr/bin/env bash
# The layer check on small fixture trees: one that keeps to the layers passes,
# and each planted include against them fails the check, naming the file.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

tree() {  # a fresh tree holding the files given as "path:include" pairs
  rm -rf "$T/src"
  for pair in "$@"; do
    local f=${pair%%:*} inc=${pair#*:}
    mkdir -p "$(dirname "$T/src/$f")"
    printf '#pragma once\n#include %s\n' "$inc" >"$T/src/$f"
  done
}
check() { cmake -DROOT="$T" -P "$ROOT/cmake/CheckLayers.cmake" >"$T/out" 2>&1; }

# Down the layers only: passes.
tree 'platform/core/Node.h:"platform/math/Math.h"' \
  'platform/widgets/Text.h:"platform/content/SceneFile.h"' \
  'game/BlockList.h:"platform/physics/Rigidbody.h"' \
  'app/gfx/Window.h:<SDL.h>' \
  'app/main.cpp:<SDL.h>' \
  'ui/GameUI.h:"game/BlockList.h"' \
  'ads/Ad.h:"ui/AdBreak.h"' \
  'flow/GameControl.h:"game/LevelAttempt.h"' \
  'game/BlockList.cpp:"player/GameState.h"' \
  'player/TurningMoniter.h:"util/TextFormat.h"' \
  'levels/TrackLevel.h:"game/ColorTags.h"'
check || fail "a tree that keeps to the layers was refused: $(cat "$T/out")"

# Each of these breaks one rule.
while IFS='|' read -r file inc expected; do
  tree 'platform/core/Node.h:"platform/math/Math.h"' "$file:$inc"
  if check; then fail "$file including $inc passed"; fi
  grep -qF "$expected" "$T/out" || fail "$file including $inc: expected \"$expected\" in: $(cat "$T/out")"
done <<'CASES'
platform/widgets/Text.h|"platform/physics/Rigidbody.h"|src/platform/widgets/Text.h: includes platform/physics, but platform/widgets stands on
platform/core/Node.h|"game/BlockList.h"|src/platform/core/Node.h: includes game, but platform/core stands on
platform/math/Math.h|"platform/services/Log.h"|src/platform/math/Math.h: includes platform/services
sims/AdDisplay.h|"ui/GameUI.h"|src/sims/AdDisplay.h: includes ui
game/BlockList.h|"app/GameSession.h"|src/game/BlockList.h: includes app
game/BlockList.cpp|"flow/GameControl.h"|src/game/BlockList.cpp: includes flow, but game stands on
player/PlayerFootMoveControl.cpp|"game/BlockList.h"|src/player/PlayerFootMoveControl.cpp: includes game, but player stands on
flow/GameControl.cpp|"ui/GameUI.h"|src/flow/GameControl.cpp: includes ui, but flow stands on
ui/GameoverUI.cpp|"ads/Ad.h"|src/ui/GameoverUI.cpp: includes ads, but ui stands on
util/JsonUtlis.h|"game/BlockList.h"|src/util/JsonUtlis.h: includes game, but util stands on
game/BlockPicker.cpp|"levels/TrackLevel.h"|src/game/BlockPicker.cpp: includes levels
game/Camera.cpp|<SDL.h>|src/game/Camera.cpp: includes a window or drawing library
platform/widgets/Draw.cpp|<epoxy/gl.h>|src/platform/widgets/Draw.cpp: includes a window or drawing library
newfolder/Thing.h|"platform/core/Node.h"|src/newfolder/Thing.h: folder newfolder has no place in the layers
CASES
echo "layer check: ok"
