// The two layouts of the skin shop.
#pragma once

#include <cstdint>

namespace stilts {

enum class SkinType : int32_t {
  LeftRight = 0,  // one skin at a time, previous and next buttons
  List = 1,       // a grid with one cell per skin
};

}  // namespace stilts
