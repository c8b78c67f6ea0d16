/*
 * Turns hit and win events into vibrations, listening only while enabled. A win buzzes at once,
 * while hits are spaced by MinGap.
 */
#include "ui/Haptics.h"

#include "platform/services/Device.h"
#include "platform/services/Time.h"
#include "ui/SetupUI.h"

namespace stilts {

void Haptics::OnEnable() {
  GameEvents::AddListener(this);
}

void Haptics::OnDisable() {
  GameEvents::RemoveListener(this);
}

void Haptics::OnGameEvent(const GameEvent& e) {
  if (e.kind != GameEventKind::ObstacleHit && e.kind != GameEventKind::Won) return;
  if (!SetupUI::VibrationOn()) return;
  if (e.kind == GameEventKind::Won) {
    platform::Device::Vibrate(WinMilliseconds);
    return;
  }
  const double now = platform::Time::UnscaledTime();
  // Unscaled time counts real seconds whatever the time scale. A dropped hit leaves lastHit_
  // alone, so the gap runs from the last buzz.
  if (now - lastHit_ < MinGap) return;
  lastHit_ = now;
  platform::Device::Vibrate(HitMilliseconds);
}

void Haptics::Describe(platform::ComponentType<Haptics>& t) {
  t.Field("HitMilliseconds", &Haptics::HitMilliseconds)
      .Field("WinMilliseconds", &Haptics::WinMilliseconds)
      .Field("MinGap", &Haptics::MinGap);
}

}  // namespace stilts
