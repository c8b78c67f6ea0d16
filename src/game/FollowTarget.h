// Keeps a node over a target in the horizontal plane until the attempt ends.
#pragma once

#include "game/PhaseStamp.h"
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
  // True when this placed its node in the running phase of the frame.
  bool PlacedThisPhase() const { return placed_.IsNow(); }

  static void Describe(platform::ComponentType<FollowTarget>& t);

 private:
  PhaseStamp placed_;
};

}  // namespace stilts
