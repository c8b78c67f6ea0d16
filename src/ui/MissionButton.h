// A button of the level-select screen: plays level Level (it becomes the
// stored level and the game scene is loaded). Levels beyond the highest one
// reached are shown locked.
#pragma once

#include <cstdint>

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"

namespace stilts {

class MissionButton : public platform::Component {
 public:
  int32_t Level = 1;

  void Start() override;
  // Whether the level has been reached (it is at most the highest level reached).
  bool Unlocked() const;
  static void Describe(platform::ComponentType<MissionButton>& t);
};

}  // namespace stilts
