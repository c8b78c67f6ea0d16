/*
 * Runs a panel's entrance as a one-way sequence of phases: Idle, Waiting, Entering, In. OnEnable
 * records where the contents belong and hides them, Enter starts the movement, and Place sets
 * positions and dimming for a given progress. Both waits use scaled game time, so they stretch or
 * stop with the time scale.
 */
#include "ui/PanelEntrance.h"

#include <algorithm>

#include "platform/core/Node.h"
#include "platform/services/Time.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/ParticleEmitter.h"
#include "platform/widgets/Widget.h"

namespace stilts {

namespace {

// Out-back: overshoots a little and settles, so the panel lands rather than stops.
// Far enough down that nothing of the panel shows.
constexpr float kBelow = platform::Widget::kReferenceHeight * 1.5f;

// Gives 0 at the start and 1 at the end; halfway it is already at 1 - 0.3 + 0.35 = 1.05.
float OutBack(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  constexpr float c = 1.4f;
  const float u = t - 1;
  return 1 + (c + 1) * u * u * u + c * u * u;
}

}  // namespace

void PanelEntrance::OnEnable() {
  // Only the first activation enters; a panel shown again stays as it is.
  if (phase_ != Phase::Idle) return;
  phase_ = Phase::Waiting;
  clock_ = 0;
  platform::Node* n = GetNode();
  held_.clear();
  for (int i = 0; i < n->ChildCount(); ++i) {
    platform::Node* c = n->GetChild(i);
    auto* w = c->GetComponent<platform::Widget>();
    if (!w) continue;
    // The home position is copied before the shift below, as Place works from it.
    Held h{platform::Ref<platform::Node>(c), platform::Ref<platform::Widget>(w), w->position,
           w->GetLook() == platform::Widget::Look::Particles};
    if (h.effect) {
      // An effect that is already off is not held, so Enter will not switch it on.
      if (!c->ActiveSelf()) continue;
      c->SetActive(false);
    } else {
      w->position.y += kBelow;
    }
    held_.push_back(h);
  }
  if (auto* dim = n->GetComponent<platform::Image>()) {
    dim_ = platform::Ref<platform::Image>(dim);
    dimAlpha_ = dim->color.a;
    dimTakesPointer_ = dim->raycastTarget;
    dim->color.a = 0;
    dim->raycastTarget = false;
  }
  if (Delay <= 0) Enter();
}

void PanelEntrance::Enter() {
  phase_ = Phase::Entering;
  clock_ = 0;
  for (Held& h : held_)
    if (platform::Node* c = h.node.Get(); c && h.effect) c->SetActive(true);
  if (auto* dim = dim_.Get()) dim->raycastTarget = dimTakesPointer_;
  Place(0);
}

void PanelEntrance::Place(float t) {
  // Positive is downwards: with Rise 140 the contents start 140 below home and at half time stand
  // 7 above it.
  const float rise = Rise * (1 - OutBack(t));
  for (Held& h : held_)
    if (platform::Widget* w = h.widget.Get(); w && !h.effect)
      w->position = {h.home.x, h.home.y + rise};
  // Full dimming is reached at two thirds of the entrance.
  if (auto* dim = dim_.Get()) dim->color.a = dimAlpha_ * std::clamp(t * 1.5f, 0.0f, 1.0f);
}

void PanelEntrance::Update() {
  if (phase_ == Phase::Idle || phase_ == Phase::In) return;
  clock_ += platform::Time::DeltaTime();
  if (phase_ == Phase::Waiting) {
    if (clock_ < Delay) return;
    Enter();
    return;
  }
  const float t = Duration > 0 ? clock_ / Duration : 1;
  Place(t);
  if (t >= 1) {
    phase_ = Phase::In;
    // From here on nothing in this class moves the contents.
    held_.clear();
  }
}

void PanelEntrance::Describe(platform::ComponentType<PanelEntrance>& t) {
  t.Field("Delay", &PanelEntrance::Delay)
      .Field("Duration", &PanelEntrance::Duration)
      .Field("Rise", &PanelEntrance::Rise);
}

}  // namespace stilts
