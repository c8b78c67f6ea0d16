// The level progress bar under the top bar: how far the character has come
// along the track towards the first finish step, with this level's number at
// the left end and the next one's at the right. The track is read from the
// level layout that is shown: its pieces lie one after another from the
// start, so their places make the centre line.
#pragma once

#include <vector>

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace platform {
class Node;
class Text;
class Widget;
}  // namespace platform

namespace stilts {

class LevelProgress : public platform::Component {
 public:
  platform::Ref<platform::Node> Player;
  platform::Ref<platform::Widget> Fill;  // stretched from its left edge
  platform::Ref<platform::Text> From;    // this level's number
  platform::Ref<platform::Text> To;      // the next level's number

  // 0 at the start line, 1 at the first finish step; never goes back.
  float Fraction() const { return fraction_; }
  // Length of the centre line from the start to the finish (0: no track found).
  float TrackLength() const { return length_; }

  void Start() override;
  void Update() override;

  static void Describe(platform::ComponentType<LevelProgress>& t);

 private:
  bool ReadTrack();
  void Show();

  std::vector<platform::Vec3> line_;  // centre line, start to finish
  std::vector<float> at_;             // distance along it at each point
  float length_ = 0;
  float fraction_ = 0;
  size_t segment_ = 0;  // the segment the character was last found on
  float fillWidth_ = 0;
  bool read_ = false;
};

}  // namespace stilts
