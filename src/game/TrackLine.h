// The centre line of a level's track on the ground: straights joined by the
// curves its turn zones carry the character along, running on past the last
// one. The camera aims along it, so a bend shows where the track goes.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/math/Math.h"

namespace platform {
class Node;
}

namespace stilts {

class TrackLine {
 public:
  // From `start` through every turn zone under `level`, in track order; empty
  // when the level has none (the heading then is the whole story).
  void Build(const platform::Node* level, platform::Vec3 start);
  bool Empty() const { return points_.size() < 2; }

  // How far along the line the ground point nearest to p is. The search runs
  // forward from `segment` (kept by the caller between frames), since the
  // character never goes back.
  float Along(platform::Vec3 p, size_t& segment) const;
  // The ground point at that distance along; past the end the last straight runs on.
  platform::Vec3 At(float along) const;

 private:
  void Add(platform::Vec3 p);
  std::vector<platform::Vec3> points_;
  std::vector<float> at_;  // distance along at each point
};

}  // namespace stilts
