/*
 * Samples a curve with one control point at even steps of t. The returning overload of
 * GetBeizerList hands its work to the one that fills the caller's list.
 */
#include "player/BezierUtils.h"

namespace stilts {

using platform::Vec3;

Vec3 BezierUtils::CalculateCubicBezierPoint(float t, Vec3 p0, Vec3 p1, Vec3 p2) {
  float u = 1 - t;
  float tt = t * t;
  float uu = u * u;
  Vec3 result = uu * p0;
  // At t = 0.5 the three weights are 0.25, 0.5 and 0.25.
  result = result + ((u + u) * t) * p1;
  result = result + tt * p2;
  return result;
}

std::vector<Vec3> BezierUtils::GetBeizerList(Vec3 startPoint, Vec3 controlPoint, Vec3 endPoint,
                                             int32_t segmentNum) {
  std::vector<Vec3> points;
  GetBeizerList(startPoint, controlPoint, endPoint, segmentNum, points);
  return points;
}

void BezierUtils::GetBeizerList(Vec3 startPoint, Vec3 controlPoint, Vec3 endPoint,
                                int32_t segmentNum, std::vector<Vec3>& points) {
  points.clear();
  if (segmentNum <= 0) return;
  points.reserve(static_cast<size_t>(segmentNum));
  // Four segments give t = 0.25, 0.5, 0.75 and 1, so the last sample is the end point.
  for (int32_t i = 1; i <= segmentNum; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(segmentNum);
    points.push_back(CalculateCubicBezierPoint(t, startPoint, controlPoint, endPoint));
  }
}

}  // namespace stilts
