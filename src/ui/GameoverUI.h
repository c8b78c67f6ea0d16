// The screen on the win and loss panels: shows the attempt's coin reward and
// leaves the ended attempt, always by reloading the game scene.
#pragma once

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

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

  static void Describe(platform::ComponentType<GameoverUI>& t);
};

}  // namespace stilts
