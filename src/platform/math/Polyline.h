// Where along a polyline the point nearest to another one lies. Callers that
// follow something moving forward along the line keep the segment found last
// and search only a window of segments from there, which keeps each search
// short and keeps a far-off stretch that passes close by from being taken.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/math/Math.h"

namespace platform {

struct Polyline {
  // `points` and `along` (the distance along the line at each point) have the
  // same length. Searches the segments from `segment` (clamped to the last
  // one) up to, not including, `segment + window`, and returns the distance
  // along the line of the point nearest to p on them; `segment` becomes the
  // segment it lies on. 0 for a line of fewer than two points.
  static float NearestAlong(const std::vector<Vec3>& points, const std::vector<float>& along,
                            Vec3 p, size_t& segment, size_t window);
};

}  // namespace platform
