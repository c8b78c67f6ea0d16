// An axis-aligned box in world space, and rays against it.
#pragma once

#include "platform/math/Math.h"

namespace platform {

struct Ray {
  Vec3 origin{};
  Vec3 direction{0, 0, 1};  // need not be unit length; distances are along the unit direction
};

struct Bounds {
  Vec3 center{};
  Vec3 extents{};  // half the size
  Vec3 Min() const { return center - extents; }
  Vec3 Max() const { return center + extents; }
  Vec3 Size() const { return extents * 2.0f; }
  bool Contains(Vec3 p) const;
  // Slab test: true when the ray meets the box at a distance >= 0 (0 from inside).
  bool IntersectRay(const Ray& ray, float& distance) const;
  bool IntersectRay(const Ray& ray) const {
    float d;
    return IntersectRay(ray, d);
  }
};

}  // namespace platform
