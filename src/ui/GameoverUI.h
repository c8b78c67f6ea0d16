// The screen on the win and loss panels: shows the attempt's coin reward and
// leaves the ended attempt, always by reloading the game scene.
#pragma once

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "util/StoreKeys.h"

namespace platform {
class Button;
class Text;
}  // namespace platform

namespace stilts {

class GameoverUI : public platform::Component {
 public:
  platform::Ref<platform::Button> Restart;
  platform::Ref<platform::Text> Coin;

  void OnRestart();
  void OnReward();
  void OnMain();
  void LoadScene();
  void RewardCoin(int time);

  void Start() override;
  void Update() override;
  // The screen has credited and waits for the coins to land before it reloads.
  bool Leaving() const { return leaving_; }

  static void Describe(platform::ComponentType<GameoverUI>& t);

  // The store key of a reward held while the ad before it is on screen: a run
  // that ends during that ad is paid at its next start (GameUI).
  static constexpr const char* kPendingCoinKey = StoreKeys::kPendingCoin;
  // Pays a reward left pending by a run that ended during its ad.
  static void PayPendingReward();

 private:
  int64_t _reward = -1;  // the reward shown, -1 before it is worked out
  bool leaving_ = false;
  bool left_ = false;  // an exit was taken: further presses change nothing
};

}  // namespace stilts
