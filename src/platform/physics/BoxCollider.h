// A box collider: size and centre in the node's local space.
#pragma once

#include "platform/physics/Collider.h"

namespace platform {

template <class T>
class ComponentType;

class BoxCollider final : public Collider {
 public:
  Vec3 size{1, 1, 1};
  Vec3 center{};

  Bounds WorldBounds() const override;
  static void Describe(ComponentType<BoxCollider>& t);
};

}  // namespace platform
