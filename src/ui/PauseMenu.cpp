#include "ui/PauseMenu.h"

#include "common/Language.h"
#include "platform/core/Runtime.h"
#include "platform/services/Time.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Text.h"
#include "ui/GameUI.h"

namespace stilts {

void PauseMenu::Start() {
  platform::Ref<PauseMenu> self(this);
  if (Restart)
    Restart->AddListener([self] {
      if (self) self->OnRestart();
    });
  if (Home)
    Home->AddListener([self] {
      if (self) self->OnHome();
    });
  UpdateLabels();
}

void PauseMenu::Update() {
  // The language button on the same panel switches the language while it is open.
  if (Language::IsChinese() != chinese_) UpdateLabels();
}

void PauseMenu::UpdateLabels() {
  chinese_ = Language::IsChinese();
  if (auto* l = RestartLabel.Get()) l->SetText(Language::GetStr(RestartText, true));
  if (auto* l = HomeLabel.Get()) l->SetText(Language::GetStr(HomeText, true));
}

void PauseMenu::OnRestart() {
  auto& rt = platform::Runtime::Current();
  Leave(rt.ActiveScene() ? rt.ActiveScene()->Name() : std::string("Game"));
}

void PauseMenu::OnHome() {
  Leave(HomeScene);
}

void PauseMenu::Leave(const std::string& scene) {
  auto& rt = platform::Runtime::Current();
  if (rt.LoadPending()) return;  // already on the way out
  platform::Time::SetTimeScale(1);
  // An attempt that already ended has earned its reward (and a win has already
  // moved the stored level on): pay it, as the end screen's restart would.
  GameUI* ui = GameUI::Inst.Get();
  if (ui && ui->EndState != -1) ui->ShowReward(GameUI::GetGameRewardCoin(ui->EndState == 1));
  rt.RequestLoad(scene);
}

void PauseMenu::Describe(platform::ComponentType<PauseMenu>& t) {
  t.Field("Restart", &PauseMenu::Restart)
      .Field("Home", &PauseMenu::Home)
      .Field("RestartLabel", &PauseMenu::RestartLabel)
      .Field("HomeLabel", &PauseMenu::HomeLabel)
      .Field("RestartText", &PauseMenu::RestartText)
      .Field("HomeText", &PauseMenu::HomeText)
      .Field("HomeScene", &PauseMenu::HomeScene);
}

}  // namespace stilts
