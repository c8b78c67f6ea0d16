// Colour of a cube, and the colour a foot collects.
#pragma once

#include <cstdint>

namespace stilts {

enum class ColorTags : int32_t { None = 0, Blue = 1, Red = 2, Yellow = 3, Green = 4, Max = 5 };

}  // namespace stilts
