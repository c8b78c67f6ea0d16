#include "ui/MissionButton.h"

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/services/Store.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Text.h"
#include "ui/GameUI.h"

namespace stilts {

bool MissionButton::Unlocked() const {
  return Level >= 0 && Level <= GameUI::GetHighestLevel();
}

void MissionButton::Start() {
  auto* b = GetNode()->GetComponent<platform::Button>();
  if (!b) return;
  bool open = Unlocked();
  b->interactable = open;
  if (platform::Node* lock = GetNode()->Find("Lock")) lock->SetActive(!open);
  if (platform::Node* label = GetNode()->Find("Text"))
    if (auto* t = label->GetComponent<platform::Text>()) t->SetText(std::to_string(Level));
  int level = Level;
  b->AddListener([level] {
    // The stored level is the level the game scene plays next; the highest
    // level reached stays as it is.
    platform::Store::SetInt("Level", level);
    platform::Runtime::Current().RequestLoad("Game");
  });
}

void MissionButton::Describe(platform::ComponentType<MissionButton>& t) {
  t.Field("Level", &MissionButton::Level);
}

}  // namespace stilts
