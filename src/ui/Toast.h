// A short line of text that shows for a moment and fades (the "press Back
// again" hint), in the player's language.
#pragma once

#include <string>

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace platform {
class Text;
}

namespace stilts {

class Toast : public platform::Component {
 public:
  platform::Ref<platform::Text> Label;
  float Seconds = 2;  // on screen, the last part of it fading

  // Shows the English phrase, translated, for Seconds.
  void Show(const std::string& english);
  bool Showing() const { return left_ > 0; }

  void Awake() override;
  void Update() override;

  static void Describe(platform::ComponentType<Toast>& t);

 private:
  float left_ = 0;
};

}  // namespace stilts
