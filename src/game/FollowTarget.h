// Keeps a node over a target in the horizontal plane until the attempt ends.
#pragma once

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace platform {
class Node;
}

namespace stilts {

class FollowTarget : public platform::Component {
 public:
  platform::Ref<platform::Node> Target;
  platform::Vec3 Offset;

  void Update() override;

  static void Describe(platform::ComponentType<FollowTarget>& t);
};

}  // namespace stilts
