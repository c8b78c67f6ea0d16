// What the renderer draws for a node: a flat-shaded box of a colour.
#pragma once

#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/math/Math.h"

namespace platform {

class MeshShape : public Component {
 public:
  enum class Kind { Box, Water };
  Kind kind = Kind::Box;
  Vec3 size{1, 1, 1};  // local extent
  Vec3 center{};       // local centre of the box
  Color color{0.8f, 0.8f, 0.8f, 1};
};

}  // namespace platform
