// Keeps a node over a target in the horizontal plane until the attempt ends.
#pragma once

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Math.h"
#include "platform/Object.h"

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
