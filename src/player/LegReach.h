// Keeps a leg's drawing joined to the hip. The legs ride on the feet, which the
// finger drags out towards the columns; without this the shaft would stand
// upright under the foot, apart from the body. It turns its node (the leg's
// meshes, no collider) from the foot towards a socket on the hip and stretches
// it to reach, so a spread stance reads as legs on stilts.
#pragma once

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace stilts {

class LegReach : public platform::Component {
 public:
  platform::Ref<platform::Node> Hip;
  platform::Vec3 Socket{};  // in the hip's space
  float RestLength = 1;     // foot to socket when the leg stands straight
  float MaxStretch = 1.6f;

  void LateUpdate() override;
  static void Describe(platform::ComponentType<LegReach>& t);
};

}  // namespace stilts
