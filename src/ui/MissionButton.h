// A tile of the level-select screen: plays level Level (it becomes the stored
// level and the game scene is loaded). Levels beyond the highest one reached
// are shown locked: a tap on one shakes the tile (the screen's click sounds as
// for any button) and plays nothing. The tile marks the current level (child
// "Current") and lights the best stars won on its level (children
// "Stars/Star0".. "Stars/Star2").
#pragma once

#include <cstdint>

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/math/Math.h"

namespace stilts {

class MissionButton : public platform::Component {
 public:
  int32_t Level = 1;
  platform::Color LockedColor{0.58f, 0.63f, 0.71f, 1};
  platform::Color CurrentColor{0.96f, 0.62f, 0.04f, 1};
  platform::Color StarLit{1, 0.8f, 0.16f, 1};
  platform::Color StarUnlit{1, 1, 1, 0.35f};
  float ShakeTime = 0.35f;  // seconds
  float ShakeWidth = 12;    // reference pixels

  // Whether the level has been reached (it is at most the highest level reached).
  bool Unlocked() const;
  // Shows the tile as its level stands now (after Level changed, too).
  void Refresh();
  bool Shaking() const { return shake_ > 0; }

  void Awake() override;
  void Start() override;
  void Update() override;
  static void Describe(platform::ComponentType<MissionButton>& t);

 private:
  void OnTap();
  platform::Color openColor_{};
  platform::Vec2 rest_{};  // the tile's place while it does not shake
  float shake_ = 0;
};

}  // namespace stilts
