/*
 * Tests points and rays against a box given by centre and half size, working from its Min() and
 * Max() corners. The ray's direction is scaled to unit length first, so the result is a true
 * distance.
 */
#include "platform/math/Bounds.h"

#include <algorithm>
#include <cmath>

namespace platform {

bool Bounds::Contains(Vec3 p) const {
  Vec3 lo = Min(), hi = Max();
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

bool Bounds::IntersectRay(const Ray& ray, float& distance) const {
  float len = ray.direction.Length();
  if (!(len > 1e-12f)) {
    // No direction: only a ray standing inside meets the box.
    distance = 0;
    return Contains(ray.origin);
  }
  Vec3 d = ray.direction / len;
  Vec3 lo = Min(), hi = Max();
  float tmin = 0, tmax = INFINITY;
  for (int i = 0; i < 3; ++i) {
    // Dividing by a nearly zero component would be meaningless. A ray parallel to these two faces
    // only has to start between them.
    if (std::fabs(d[i]) < 1e-12f) {
      if (ray.origin[i] < lo[i] || ray.origin[i] > hi[i]) return false;
      continue;
    }
    float t1 = (lo[i] - ray.origin[i]) / d[i];
    float t2 = (hi[i] - ray.origin[i]) / d[i];
    if (t1 > t2) std::swap(t1, t2);
    tmin = std::max(tmin, t1);
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return false;
  }
  distance = tmin;
  return true;
}

}  // namespace platform
