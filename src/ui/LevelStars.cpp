/*
 * Looks the thresholds up afresh on each call, through the layout GameUI shows; with no GameUI or
 * no layout the result is null.
 */
#include "ui/LevelStars.h"

#include "platform/core/Node.h"
#include "ui/GameUI.h"

namespace stilts {

const LevelStars* LevelStars::OfShownLevel() {
  GameUI* ui = GameUI::Inst.Get();
  platform::Node* level = ui ? ui->ShownLevel() : nullptr;
  return level ? level->GetComponentInChildren<LevelStars>() : nullptr;
}

void LevelStars::Describe(platform::ComponentType<LevelStars>& t) {
  t.Field("TwoStars", &LevelStars::TwoStars).Field("ThreeStars", &LevelStars::ThreeStars);
}

}  // namespace stilts
