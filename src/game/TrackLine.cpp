/*
 * Flattens a level's turns into a polyline on y = 0 and converts between positions and distances
 * along it. Build samples each turn's curve through Add, which grows points_ and at_ together so
 * that an index means the same point in both. Along and At then only read those arrays.
 */
#include "game/TrackLine.h"

#include <algorithm>

#include "platform/core/Node.h"
#include "platform/math/Polyline.h"
#include "player/BezierUtils.h"
#include "player/TurningMoniter.h"

namespace stilts {

using platform::Vec3;

namespace {

constexpr int kCurveSegments = 16;
constexpr size_t kSearchAhead = 24;  // segments searched from the last one found
constexpr float kRunOn = 500;        // the last straight, long enough for any finish

Vec3 Ground(Vec3 p) {
  return {p.x, 0, p.z};
}

}  // namespace

void TrackLine::Add(Vec3 p) {
  p = Ground(p);
  // Dropping near-duplicates keeps neighbouring points apart, so the last two give Build a usable
  // direction.
  if (!points_.empty() && Vec3::Distance(points_.back(), p) < 1e-4f) return;
  // Goes before the push to points_, whose back must still be the previous point.
  at_.push_back(points_.empty() ? 0 : at_.back() + Vec3::Distance(points_.back(), p));
  points_.push_back(p);
}

void TrackLine::Build(const platform::Node* level, Vec3 start) {
  points_.clear();
  at_.clear();
  if (!level) return;
  Add(start);
  bool turned = false;
  std::vector<Vec3> curve;
  // Only direct children are looked at, and their order becomes the order of the line.
  for (int i = 0; i < level->ChildCount(); ++i) {
    const platform::Node* piece = level->GetChild(i);
    const auto* zone = piece->GetComponent<TurningMoniter>();
    if (!zone || !zone->targetPos || !zone->controlPoint) continue;
    const Vec3 from = piece->Position();
    Add(from);
    BezierUtils::GetBeizerList(from, zone->controlPoint->Position(), zone->targetPos->Position(),
                               kCurveSegments, curve);
    for (const Vec3& p : curve) Add(p);
    turned = true;
  }
  if (!turned || points_.size() < 2) {
    points_.clear();
    at_.clear();
    return;
  }
  const Vec3 last = points_.back();
  const Vec3 dir = (last - points_[points_.size() - 2]).Normalized();
  Add(last + dir * kRunOn);
}

float TrackLine::Along(Vec3 p, size_t& segment) const {
  if (Empty()) return 0;
  return platform::Polyline::NearestAlong(points_, at_, Ground(p), segment, kSearchAhead);
}

Vec3 TrackLine::At(float along) const {
  if (points_.empty()) return {};
  if (along <= 0) return points_.front();
  const auto it = std::upper_bound(at_.begin(), at_.end(), along);
  if (it == at_.end()) return points_.back();
  // at_ starts at 0 and along is positive here, so k is at least 1. With at_ {0, 10, 14}, along 12
  // gives k = 2 and t = 0.5.
  const size_t k = static_cast<size_t>(it - at_.begin());
  const float span = at_[k] - at_[k - 1];
  const float t = span > 0 ? (along - at_[k - 1]) / span : 0;
  return Vec3::Lerp(points_[k - 1], points_[k], t);
}

}  // namespace stilts
