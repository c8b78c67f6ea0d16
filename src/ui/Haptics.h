// Vibrates the device on the moments a player should feel: a foot meeting an
// obstacle and the win. Only while the stored "Vibrate" is on and the device
// can vibrate (SetupUI::VibrationOn).
#pragma once

#include "game/GameEvents.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"

namespace stilts {

class Haptics : public platform::Component, public GameEventListener {
 public:
  int HitMilliseconds = 40;
  int WinMilliseconds = 160;
  float MinGap = 0.12f;  // seconds: a wall hitting both feet buzzes once

  void OnGameEvent(const GameEvent& e) override;
  void OnEnable() override;
  void OnDisable() override;

  static void Describe(platform::ComponentType<Haptics>& t);

 private:
  double lastHit_ = -1e9;
};

}  // namespace stilts
