// The settings panel as a pause menu: besides sound and language it offers
// "Restart level" (this level from its start) and "Home" (the level screen).
// Leaving restores the time scale the panel paused. Progress is never lost:
// the stored level stays, and an attempt that had already ended is paid its
// reward first, as the end screen would.
#pragma once

#include <string>

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace platform {
class Button;
class Text;
}  // namespace platform

namespace stilts {

class PauseMenu : public platform::Component {
 public:
  platform::Ref<platform::Button> Restart;
  platform::Ref<platform::Button> Home;
  platform::Ref<platform::Text> RestartLabel;
  platform::Ref<platform::Text> HomeLabel;
  // In English; shown in the player's language through the phrase table.
  std::string RestartText = "Restart level";
  std::string HomeText = "Home";
  std::string HomeScene = "GameMission";

  void OnRestart();
  void OnHome();
  // Writes both labels in the current language.
  void UpdateLabels();

  void Start() override;
  void Update() override;

  static void Describe(platform::ComponentType<PauseMenu>& t);

 private:
  void Leave(const std::string& scene);

  bool chinese_ = false;
};

}  // namespace stilts
