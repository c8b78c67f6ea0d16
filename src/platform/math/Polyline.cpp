/*
 * Projects the point onto each segment in the window, clamps to the segment's ends, and turns the
 * closest projection into a distance along the line.
 */
#include "platform/math/Polyline.h"

#include <algorithm>

namespace platform {

float Polyline::NearestAlong(const std::vector<Vec3>& points, const std::vector<float>& along,
                             Vec3 p, size_t& segment, size_t window) {
  if (points.size() < 2) return 0;
  float best = 1e30f, result = 0;
  size_t bestSegment = segment;
  const size_t end = std::min(points.size() - 1, segment + window);
  for (size_t k = std::min(segment, points.size() - 2); k < end; ++k) {
    const Vec3 a = points[k], d = points[k + 1] - a;
    const float len2 = d.SqrLength();
    const float t = len2 > 0 ? std::clamp(Vec3::Dot(p - a, d) / len2, 0.0f, 1.0f) : 0.0f;
    const float dist = (a + d * t - p).SqrLength();
    if (dist < best) {
      best = dist;
      bestSegment = k;
      // Blends the distances at both ends: with 4 and 10 and t at 0.5 the result is 7.
      result = along[k] + (along[k + 1] - along[k]) * t;
    }
  }
  segment = bestSegment;
  return result;
}

}  // namespace platform
