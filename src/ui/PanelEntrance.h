// An end panel's entrance. The panel is activated the moment the attempt
// ends, but it stays out of the picture for Delay seconds, so the win's dance
// or the fall plays in the clear; then its dimming fades in and its contents
// rise into place. Until then its dimming is clear and takes no pointer, its
// contents wait below the screen (others may show or hide them meanwhile, as
// the rewarded-video button does) and its effects wait switched off, to
// start with the entrance.
#pragma once

#include <vector>

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace platform {
class Image;
class Node;
class Widget;
}  // namespace platform

namespace stilts {

class PanelEntrance : public platform::Component {
 public:
  float Delay = 1.5f;      // seconds of game time before the panel comes in
  float Duration = 0.35f;  // seconds of its entrance
  float Rise = 140;        // reference pixels its contents come up from

  // The panel is on screen (entering or in place).
  bool Shown() const { return phase_ == Phase::Entering || phase_ == Phase::In; }
  // Whether it has finished coming in.
  bool In() const { return phase_ == Phase::In; }

  void OnEnable() override;
  void Update() override;

  static void Describe(platform::ComponentType<PanelEntrance>& t);

 private:
  enum class Phase { Idle, Waiting, Entering, In };
  struct Held {
    platform::Ref<platform::Node> node;
    platform::Ref<platform::Widget> widget;  // its widget, moved while it rises
    platform::Vec2 home{};
    bool effect = false;  // switched off while waiting, on at the entrance
  };
  void Enter();
  void Place(float t);

  Phase phase_ = Phase::Idle;
  float clock_ = 0;
  std::vector<Held> held_;
  platform::Ref<platform::Image> dim_;
  float dimAlpha_ = 0;
  bool dimTakesPointer_ = false;
};

}  // namespace stilts
