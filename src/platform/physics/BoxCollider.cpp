/*
 * Computes the world-aligned box that encloses a turned and scaled box collider, and registers the
 * collider's fields by name. Without a node, the local box is taken as the world box.
 */
#include "platform/physics/BoxCollider.h"

#include <cmath>

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Node.h"

namespace platform {

Bounds BoxCollider::WorldBounds() const {
  const Node* n = GetNode();
  Vec3 half = size * 0.5f;
  if (!n) return {center, {std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)}};
  // The box's axes in the world, each scaled, projected on the world axes.
  const Mat4& m = n->LocalToWorld();
  Bounds b;
  b.center = m.TransformPoint(center);
  // Absolute values keep the axes from cancelling out. A unit cube turned 45 degrees about y
  // reaches 0.707 * 0.5 + 0.707 * 0.5 = 0.707 along x.
  for (int r = 0; r < 3; ++r)
    b.extents[r] = std::fabs(m.At(r, 0)) * std::fabs(half.x) +
                   std::fabs(m.At(r, 1)) * std::fabs(half.y) +
                   std::fabs(m.At(r, 2)) * std::fabs(half.z);
  return b;
}

void BoxCollider::Describe(ComponentType<BoxCollider>& t) {
  t.Field("isTrigger", &Collider::isTrigger)
      .Field("size", &BoxCollider::size)
      .Field("center", &BoxCollider::center);
}

}  // namespace platform
