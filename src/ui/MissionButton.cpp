#include "ui/MissionButton.h"

#include <cmath>
#include <string>

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/services/Store.h"
#include "platform/services/Time.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Text.h"
#include "ui/GameUI.h"
#include "util/StoreKeys.h"

namespace stilts {

bool MissionButton::Unlocked() const {
  return Level >= 1 && Level <= GameUI::GetHighestLevel();
}

void MissionButton::Awake() {
  if (auto* b = GetNode()->GetComponent<platform::Button>()) {
    openColor_ = b->color;
    rest_ = b->position;
  }
}

void MissionButton::Start() {
  if (auto* b = GetNode()->GetComponent<platform::Button>()) {
    platform::Ref<MissionButton> self(this);
    b->AddListener([self] {
      if (self) self->OnTap();
    });
  }
  Refresh();
}

void MissionButton::Refresh() {
  auto* b = GetNode()->GetComponent<platform::Button>();
  if (!b) return;
  const bool open = Unlocked();
  const bool current = Level == GameUI::GetLevel();
  // Locked tiles still answer a tap (with a shake), so they stay interactable
  // and wear their own colour instead of the greyed look.
  b->interactable = true;
  b->color = !open ? LockedColor : current ? CurrentColor : openColor_;
  if (platform::Node* lock = GetNode()->Find("Lock")) lock->SetActive(!open);
  if (platform::Node* mark = GetNode()->Find("Current")) mark->SetActive(current);
  if (platform::Node* label = GetNode()->Find("Text"))
    if (auto* t = label->GetComponent<platform::Text>()) t->SetText(std::to_string(Level));
  const int stars = open ? GameUI::GetBestStars(Level) : 0;
  if (platform::Node* row = GetNode()->Find("Stars")) {
    row->SetActive(open);
    for (int i = 0; i < row->ChildCount(); ++i)
      if (auto* star = row->GetChild(i)->GetComponent<platform::Image>())
        star->color = i < stars ? StarLit : StarUnlit;
  }
}

void MissionButton::OnTap() {
  if (!Unlocked()) {
    shake_ = ShakeTime;
    return;
  }
  // The stored level is the level the game scene plays next; the highest
  // level reached stays as it is.
  platform::Store::SetInt(StoreKeys::kLevel, Level);
  platform::Runtime::Current().RequestLoad("Game");
}

void MissionButton::Update() {
  if (shake_ <= 0) return;
  auto* b = GetNode()->GetComponent<platform::Button>();
  shake_ = std::max(0.0f, shake_ - platform::Time::UnscaledDeltaTime());
  if (!b) return;
  // A few quick swings that die down, back to rest at the end.
  const float t = ShakeTime > 0 ? 1 - shake_ / ShakeTime : 1;
  const float swing = std::sin(t * 6 * 3.14159265f) * (1 - t);
  b->position = {rest_.x + ShakeWidth * swing, rest_.y};
}

void MissionButton::Describe(platform::ComponentType<MissionButton>& t) {
  t.Field("Level", &MissionButton::Level)
      .Field("LockedColor", &MissionButton::LockedColor)
      .Field("CurrentColor", &MissionButton::CurrentColor)
      .Field("StarLit", &MissionButton::StarLit)
      .Field("StarUnlit", &MissionButton::StarUnlit)
      .Field("ShakeTime", &MissionButton::ShakeTime)
      .Field("ShakeWidth", &MissionButton::ShakeWidth);
}

}  // namespace stilts
