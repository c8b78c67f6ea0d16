// The runner's state.
#pragma once

#include <cstdint>

namespace stilts {

enum class PLAYER_MOVE_STATE : int32_t {
  NONE = 0,
  IDLE = 1,
  MOVING = 2,
  AUTO = 3,
  OVER = 4,
};

}  // namespace stilts
