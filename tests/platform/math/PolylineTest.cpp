// The nearest point along a polyline within a window of segments, as the
// camera's track line and the level progress bar use it: a U-shaped line whose
// far arm passes back near its start, so the window decides which arm is found.
#include <gtest/gtest.h>

#include <vector>

#include "platform/math/Polyline.h"

using platform::Polyline;
using platform::Vec3;

namespace {

// (0,0) -> (10,0) -> (10,10) -> (0,10) in x and z: three segments of 10.
const std::vector<Vec3> kU = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
const std::vector<float> kUAlong = {0, 10, 20, 30};

TEST(PolylineTest, FindsTheNearestPointOnlyWithinTheWindowFromTheKeptSegment) {
  struct Case {
    const char* what;
    Vec3 p;
    size_t segment, window;
    float along;
    size_t found;
  };
  const Case cases[] = {
      {"beside the first segment", {4, 0, 1}, 0, 4, 4, 0},
      {"beside the second", {11, 0, 5}, 0, 4, 15, 1},
      {"near the far arm, window on the first segment only", {3, 0, 9}, 0, 1, 3, 0},
      {"near the far arm, window reaching it", {3, 0, 9}, 0, 3, 27, 2},
      {"never back before the kept segment", {1, 0, 0}, 1, 4, 10, 1},
      {"a kept segment past the end searches the last", {3, 0, 9}, 7, 1, 27, 2},
      {"before the start clamps to it", {-5, 0, 0}, 0, 4, 0, 0},
      {"past the end clamps to it", {-5, 0, 10}, 2, 4, 30, 2},
  };
  for (const Case& c : cases) {
    size_t segment = c.segment;
    EXPECT_FLOAT_EQ(Polyline::NearestAlong(kU, kUAlong, c.p, segment, c.window), c.along) << c.what;
    EXPECT_EQ(segment, c.found) << c.what;
  }
}

TEST(PolylineTest, AZeroLengthSegmentIsPassedOverAndTooShortALineGivesNothing) {
  const std::vector<Vec3> doubled = {{0, 0, 0}, {0, 0, 0}, {5, 0, 0}};
  const std::vector<float> doubledAlong = {0, 0, 5};
  size_t segment = 0;
  EXPECT_FLOAT_EQ(Polyline::NearestAlong(doubled, doubledAlong, {2, 0, 1}, segment, 4), 2);
  EXPECT_EQ(segment, 1u);

  const std::vector<Vec3> one = {{3, 0, 3}};
  const std::vector<float> oneAlong = {0};
  segment = 5;
  EXPECT_EQ(Polyline::NearestAlong(one, oneAlong, {3, 0, 3}, segment, 4), 0);
  EXPECT_EQ(segment, 5u);
}

}  // namespace
