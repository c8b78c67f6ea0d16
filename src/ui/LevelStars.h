// A level's own star thresholds, carried by its layout (the track's "stars"
// line puts it on the finish). The end screen's StarRating uses the one of the
// layout shown in place of its own.
#pragma once

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"

namespace platform {
class Node;
}

namespace stilts {

class LevelStars : public platform::Component {
 public:
  int TwoStars = 0;    // finish steps a win reaches for two stars
  int ThreeStars = 0;  // and for three

  // The thresholds of the layout shown now, or null when it has none.
  static const LevelStars* OfShownLevel();

  static void Describe(platform::ComponentType<LevelStars>& t);
};

}  // namespace stilts
