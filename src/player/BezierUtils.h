// Sampling of quadratic Bezier curves.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math/Math.h"

namespace stilts {

class BezierUtils {
 public:
  // Quadratic point (1-t)^2 p0 + 2(1-t)t p1 + t^2 p2.
  static platform::Vec3 CalculateCubicBezierPoint(float t, platform::Vec3 p0, platform::Vec3 p1,
                                                  platform::Vec3 p2);
  // Points at t = 1/n .. 1 (the start point is left out); empty for n <= 0.
  static std::vector<platform::Vec3> GetBeizerList(platform::Vec3 startPoint,
                                                   platform::Vec3 controlPoint,
                                                   platform::Vec3 endPoint, int32_t segmentNum);
  // The same points into a list the caller keeps (cleared first).
  static void GetBeizerList(platform::Vec3 startPoint, platform::Vec3 controlPoint,
                            platform::Vec3 endPoint, int32_t segmentNum,
                            std::vector<platform::Vec3>& points);
};

}  // namespace stilts
