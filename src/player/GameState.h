// The state of one level attempt.
#pragma once

#include <cstdint>

namespace stilts {

enum class GameState : int32_t {
  NONE = 0,
  GAME_START = 1,
  GAMEING = 2,
  GAME_END_ING = 3,
  GAME_OVER = 4,
  GAME_PASS = 5,
};

}  // namespace stilts
