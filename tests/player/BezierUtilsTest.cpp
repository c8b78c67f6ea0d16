// Sampling of the turn curve.
#include <gtest/gtest.h>

#include "player/BezierUtils.h"

using platform::Vec3;
using stilts::BezierUtils;

namespace {

// Checks single curve samples against the quadratic formula worked out here, and then the list of
// samples against the single ones. End points are compared exactly, points in between within a
// tolerance.
void ExpectNear(Vec3 a, Vec3 b, float tol = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// The three points differ on every axis, so a swapped point or coordinate shows up.
const Vec3 kStart{1, 0, -2};
const Vec3 kControl{4, 2, 6};
const Vec3 kEnd{-3, 1, 9};

TEST(BezierUtilsTest, PointIsTheQuadraticCurveWithExactEnds) {
  EXPECT_EQ(BezierUtils::CalculateCubicBezierPoint(0, kStart, kControl, kEnd), kStart);
  EXPECT_EQ(BezierUtils::CalculateCubicBezierPoint(1, kStart, kControl, kEnd), kEnd);
  for (float t : {0.25f, 0.5f, 0.8f}) {
    float u = 1 - t;
    // The weights add up to 1: for t = 0.25 they are 0.5625, 0.375 and 0.0625.
    Vec3 expect = kStart * (u * u) + kControl * (2 * u * t) + kEnd * (t * t);
    ExpectNear(BezierUtils::CalculateCubicBezierPoint(t, kStart, kControl, kEnd), expect);
  }
}

TEST(BezierUtilsTest, ListHoldsOnePointPerSegmentWithoutTheStart) {
  for (int n : {-2, 0, 1, 2, 30}) {
    SCOPED_TRACE(n);
    auto points = BezierUtils::GetBeizerList(kStart, kControl, kEnd, n);
    ASSERT_EQ(points.size(), static_cast<size_t>(n > 0 ? n : 0));
    // The list is empty here, and back() on an empty list is undefined.
    if (n <= 0) continue;
    EXPECT_EQ(points.back(), kEnd) << "the last point is the end point itself";
    for (int i = 0; i < n; ++i) {
      // Counting from i + 1 skips the start: two segments give t = 0.5 and 1.
      float t = static_cast<float>(i + 1) / static_cast<float>(n);
      ExpectNear(points[static_cast<size_t>(i)],
                 BezierUtils::CalculateCubicBezierPoint(t, kStart, kControl, kEnd));
      EXPECT_NE(points[static_cast<size_t>(i)], kStart);
    }
  }
}

TEST(BezierUtilsTest, ControlPointOnTheLineKeepsThePointsOnIt) {
  // Here z = 6t + 4t², which rises all the way from 0 to 10.
  Vec3 start{0, 0, 0}, end{0, 0, 10}, control{0, 0, 3};
  float last = 0;
  for (Vec3 p : BezierUtils::GetBeizerList(start, control, end, 30)) {
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_GT(p.z, last) << "the points run forward along the line";
    last = p.z;
  }
  EXPECT_EQ(last, 10);
}

}  // namespace
