// Binds a button of the scene content to one of the game's entry points that
// no code calls (the in-game display's Play and HideFx, the game-over
// screen's OnMain and OnReward, ...), or to loading a scene by name:
//
//   { "type": "ButtonBinding", "Target": "Canvas", "Method": "GameUI.Play" }
//   { "type": "ButtonBinding", "Method": "LoadScene", "Argument": "Game" }
#pragma once

#include <string>
#include <vector>

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace stilts {

class ButtonBinding : public platform::Component {
 public:
  platform::Ref<platform::Node> Target;  // node holding the component; empty: this node
  std::string Method;
  std::string Argument;

  void Start() override;
  // Runs the bound entry point; false (with an error line) when it cannot.
  bool Invoke();
  static const std::vector<std::string>& Methods();
  static void Describe(platform::ComponentType<ButtonBinding>& t);
};

}  // namespace stilts
