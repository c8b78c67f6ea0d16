// The stars of the end screen: a win lights one star, and one more for each
// threshold of finish steps climbed that it goes past (content chooses them,
// for example 5 and 12: up to 5 steps one star, up to 12 two, more three); a
// loss lights none. Lit stars pop in one after another. A level with its own
// thresholds (LevelStars on its layout) is rated by those instead.
#pragma once

#include <array>
#include <vector>

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Color.h"
#include "platform/math/Math.h"

namespace platform {
class Image;
}

namespace stilts {

class StarRating : public platform::Component {
 public:
  std::vector<platform::Ref<platform::Image>> Stars;
  std::vector<int> Thresholds{5, 12};
  platform::Color LitColor{1, 0.8f, 0.16f, 1};
  platform::Color UnlitColor{0.79f, 0.81f, 0.85f, 1};
  float PopDelay = 0.25f;  // seconds between two stars lighting up

  // Stars an attempt earns: 0 for a loss, else 1 + thresholds passed, at most Stars.
  int StarsFor(bool win, int steps) const;
  // The same by a level's own thresholds: two stars from `two` steps, three from `three`.
  int StarsFor(bool win, int steps, int two, int three) const;
  int Lit() const { return lit_; }

  void Start() override;
  void Update() override;

  static void Describe(platform::ComponentType<StarRating>& t);

 private:
  static constexpr size_t kMaxStars = 8;           // more are lit but do not pop
  std::array<platform::Vec2, kMaxStars> sizes_{};  // kept here: the win frame takes no heap
  int lit_ = 0;
  float clock_ = 0;
};

}  // namespace stilts
