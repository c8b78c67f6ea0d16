// Buttons that pay coins for a rewarded video. They show once the ad service
// has a video ready; every 3 seconds of game time the component looks again
// and, while nothing is ready, asks the service to load.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/widgets/Button.h"
#include "util/TextFormat.h"

namespace stilts {

class RewardedVideoUI : public platform::Component {
 public:
  std::vector<platform::Ref<platform::Button>> BtnRewardAds;
  // Path under each button of the child whose label shows the amount.
  std::string ChangeCoinText;

  void Start() override;
  // Rewrites the labels when the amount changes (the level moves on at a win).
  void Update() override;

  void OnClick();
  void UpdateText();
  void UpdateButton();
  int64_t GetCoin();

  static void Describe(platform::ComponentType<RewardedVideoUI>& t);

 private:
  static int64_t CoinForLevel(int32_t level);
  int64_t _shownCoin = -1;  // the amount the labels show
  platform::Routine CheckAds();
  std::string line_ = TextFormat::Reserved(64);  // the log line, kept for its storage
};

}  // namespace stilts
