#include "ui/GameoverUI.h"

#include "ads/Ad.h"
#include "platform/core/Runtime.h"
#include "platform/services/Time.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Text.h"
#include "ui/GameUI.h"

namespace stilts {

namespace {

bool Won() {
  return GameUI::Inst && GameUI::Inst->EndState == 1;
}

}  // namespace

void GameoverUI::Start() {
  platform::Ref<GameoverUI> self(this);
  if (Restart)
    Restart->AddListener([self] {
      if (self) self->OnRestart();
    });
  if (Coin)
    Coin->SetText(GameUI::FormatNumber(static_cast<int64_t>(GameUI::GetGameRewardCoin(Won()))));
}

void GameoverUI::OnRestart() {
  platform::Ref<GameoverUI> self(this);
  const bool showing = Ad::Inst && Ad::Inst->ShowAd(false, [self] {
    platform::Time::SetTimeScale(1);
    if (!self) return;
    self->RewardCoin(1);
    self->LoadScene();
  });
  if (showing) {
    platform::Time::SetTimeScale(0);
    return;
  }
  RewardCoin(1);
  LoadScene();
}

void GameoverUI::OnReward() {
  if (!Ad::Inst) return;
  platform::Ref<GameoverUI> self(this);
  const bool showing = Ad::Inst->ShowReward([self](bool isReward) {
    platform::Time::SetTimeScale(1);
    if (!self) return;
    if (!isReward) {
      self->OnRestart();
      return;
    }
    // A watched video doubles the attempt's reward.
    self->RewardCoin(2);
    self->LoadScene();
  });
  if (showing) platform::Time::SetTimeScale(0);
}

void GameoverUI::OnMain() {
  LoadScene();
}

void GameoverUI::LoadScene() {
  auto& rt = platform::Runtime::Current();
  if (rt.ActiveScene()) rt.RequestLoad(rt.ActiveScene()->Name());
}

void GameoverUI::RewardCoin(int time) {
  const float coin = GameUI::GetGameRewardCoin(Won()) * static_cast<float>(time);
  if (GameUI::Inst) GameUI::Inst->ShowReward(coin);
}

void GameoverUI::Describe(platform::ComponentType<GameoverUI>& t) {
  t.Field("Restart", &GameoverUI::Restart).Field("Coin", &GameoverUI::Coin);
}

}  // namespace stilts
