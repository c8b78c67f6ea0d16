#include "ui/GameoverUI.h"

#include <algorithm>

#include "platform/core/Runtime.h"
#include "platform/services/Store.h"
#include "platform/services/Time.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Text.h"
#include "ui/AdBreak.h"
#include "ui/CoinFlight.h"
#include "ui/GameUI.h"

namespace stilts {

namespace {

// With no live GameUI the attempt counts as a loss.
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
  if (Coin) {
    // Kept so that the amount OnRestart parks is the one shown here.
    _reward = static_cast<int64_t>(GameUI::GetGameRewardCoin(Won()));
    Coin->SetText(GameUI::FormatNumber(_reward));
  }
}

void GameoverUI::PayPendingReward() {
  const int32_t pending = platform::Store::GetInt(kPendingCoinKey, 0);
  // Covers both a key that was never written and one already cleared to 0.
  if (pending <= 0) return;
  // Paid before the key is cleared: an end between the two pays twice, never not at all.
  GameUI::AddCoin(pending);
  platform::Store::SetInt(kPendingCoinKey, 0);
}

void GameoverUI::OnRestart() {
  // One exit per attempt: a second press while the coins land credits nothing more.
  if (left_) return;
  left_ = true;
  platform::Ref<GameoverUI> self(this);
  AdBreak* ads = AdBreak::Current();
  const bool showing = ads && ads->ShowAd(false, [self] {
    platform::Time::SetTimeScale(1);
    if (!self) return;
    self->RewardCoin(1);
    platform::Store::SetInt(kPendingCoinKey, 0);
    self->LoadScene();
  });
  if (showing) {
    // The level has moved on already: held in the store, the reward outlives a quit during the ad.
    if (_reward < 0) _reward = static_cast<int64_t>(GameUI::GetGameRewardCoin(Won()));
    platform::Store::SetInt(kPendingCoinKey, static_cast<int32_t>(std::min<int64_t>(
                                                 std::max<int64_t>(_reward, 0), 2147483647)));
    platform::Time::SetTimeScale(0);
    return;
  }
  RewardCoin(1);
  LoadScene();
}

void GameoverUI::OnReward() {
  AdBreak* ads = AdBreak::Current();
  if (!ads || left_) return;
  platform::Ref<GameoverUI> self(this);
  const bool showing = ads->ShowReward([self](bool isReward) {
    platform::Time::SetTimeScale(1);
    if (!self) return;
    if (!isReward) {
      self->left_ = false;
      self->OnRestart();
      return;
    }
    self->left_ = true;
    // A watched video doubles the attempt's reward.
    self->RewardCoin(2);
    self->LoadScene();
  });
  if (showing) {
    left_ = true;  // the video's close decides what follows
    platform::Time::SetTimeScale(0);
  }
}

void GameoverUI::OnMain() {
  if (left_) return;
  left_ = true;
  LoadScene();
}

void GameoverUI::LoadScene() {
  // The coins just credited count up into the counter first (Update loads then).
  if (CoinFlight::Busy()) {
    leaving_ = true;
    return;
  }
  leaving_ = false;
  // Credited by now: the level the next scene plays may move on.
  if (Won()) GameUI::ResumeHighestLevel();
  auto& rt = platform::Runtime::Current();
  if (rt.ActiveScene()) rt.RequestLoad(rt.ActiveScene()->Name());
}

void GameoverUI::Update() {
  if (leaving_ && !CoinFlight::Busy()) LoadScene();
}

void GameoverUI::RewardCoin(int time) {
  const float coin = GameUI::GetGameRewardCoin(Won()) * static_cast<float>(time);
  // Without a live GameUI nothing is paid.
  if (GameUI::Inst) GameUI::Inst->ShowReward(coin);
}

void GameoverUI::Describe(platform::ComponentType<GameoverUI>& t) {
  t.Field("Restart", &GameoverUI::Restart).Field("Coin", &GameoverUI::Coin);
}

}  // namespace stilts
