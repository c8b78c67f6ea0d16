// Queries against the active scene's physics world.
#pragma once

#include <limits>

#include "platform/core/Layers.h"
#include "platform/math/Bounds.h"

namespace platform {

class Node;
class Collider;

struct RaycastHit {
  Node* node = nullptr;
  Collider* collider = nullptr;
  float distance = 0;
  Vec3 point{};
  Vec3 normal{};
};

class Physics {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();
  static Vec3 Gravity() { return {0, -9.81f, 0}; }
  // Nearest hit of enabled colliders on active nodes in the layers of mask
  // (triggers included, as the host's default query does).
  static bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                      unsigned layerMask = Layers::kDefaultRaycastMask);
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                      unsigned layerMask = Layers::kDefaultRaycastMask) {
    return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask);
  }
};

}  // namespace platform
