#include "ads/RewardedVideoUI.h"

#include "ads/Ad.h"
#include "platform/core/Node.h"
#include "platform/services/Log.h"
#include "platform/widgets/Text.h"
#include "ui/GameUI.h"
#include "util/TextFormat.h"

namespace stilts {

using platform::Log;

void RewardedVideoUI::Start() {
  for (auto& btn : BtnRewardAds) {
    if (!btn) {
      Log::Error("");
      continue;
    }
    btn->AddListener([this] { OnClick(); });
  }
  UpdateText();
  UpdateButton();
  StartRoutine(CheckAds());
}

void RewardedVideoUI::OnClick() {
  if (!Ad::Inst) return;
  // No capture of this: the video may close after this screen's scene is gone.
  Ad::Inst->ShowReward([](bool isReward) {
    if (isReward) GameUI::AddCoin(CoinForLevel(GameUI::GetLevel()));
  });
}

void RewardedVideoUI::Update() {
  if (GetCoin() != _shownCoin) UpdateText();
}

void RewardedVideoUI::UpdateText() {
  _shownCoin = GetCoin();
  if (ChangeCoinText.empty()) return;
  for (auto& btn : BtnRewardAds) {
    if (!btn) {
      Log::Error("");
      continue;
    }
    platform::Node* child = btn->GetNode()->Find(ChangeCoinText);
    if (!child) {
      Log::Warning("激励按钮没有txtCoin");
      continue;
    }
    auto* label = child->GetComponent<platform::Text>();
    if (!label) {
      Log::Warning("");
      continue;
    }
    // Appended, not "+" + string: GCC 12 at -O3 warns falsely (-Wrestrict) on that form.
    std::string text = "+";
    text += std::to_string(GetCoin());
    label->SetText(text);
  }
}

void RewardedVideoUI::UpdateButton() {
  const bool ready = Ad::Inst && Ad::Inst->IsReward();
  for (auto& btn : BtnRewardAds) {
    if (!btn || !btn->GetNode()) {
      Log::Error("");
      continue;
    }
    std::string& line = line_;
    line.assign("UpdateButton ");
    line += btn->GetNode()->Name();
    Log::Info(line);
    btn->GetNode()->SetActive(ready);
    btn->interactable = ready;
  }
}

int64_t RewardedVideoUI::GetCoin() {
  return CoinForLevel(GameUI::GetLevel());
}

int64_t RewardedVideoUI::CoinForLevel(int32_t level) {
  // In 32 bits, as the level is stored; wraps instead of overflowing.
  return static_cast<int32_t>(static_cast<uint32_t>(level) * 100u + 100u);
}

// One routine loops through the cycles: a fresh routine per cycle would cost a
// new coroutine frame every 3 seconds.
platform::Routine RewardedVideoUI::CheckAds() {
  for (;;) {
    co_await platform::WaitForSeconds{3};
    if (!Ad::Inst) continue;
    if (Ad::Inst->IsReward())
      UpdateButton();
    else
      Ad::Inst->Request();
  }
}

void RewardedVideoUI::Describe(platform::ComponentType<RewardedVideoUI>& t) {
  t.Field("BtnRewardAds", &RewardedVideoUI::BtnRewardAds)
      .Field("ChangeCoinText", &RewardedVideoUI::ChangeCoinText);
}

}  // namespace stilts
