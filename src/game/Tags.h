// Role of a cube; also the object tag it is given at start.
#pragma once

#include <cstdint>

namespace stilts {

enum class Tags : int32_t { None = 0, Block = 1, End = 2, Max = 3 };

}  // namespace stilts
