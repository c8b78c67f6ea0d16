/*
 * Shows one phrase at a time: Show sets the text and restarts the timer, and Update counts it
 * down, fades the text and at last clears it.
 */
#include "ui/Toast.h"

#include <algorithm>

#include "common/Language.h"
#include "platform/services/Time.h"
#include "platform/widgets/Text.h"

namespace stilts {

namespace {
constexpr float kFadeTime = 0.4f;
}

void Toast::Awake() {
  if (auto* l = Label.Get()) l->text.clear();
}

void Toast::Show(const std::string& english) {
  platform::Text* l = Label.Get();
  if (!l) return;
  l->text = Language::GetStr(english, true);
  l->color.a = 1;
  left_ = Seconds;
}

void Toast::Update() {
  if (left_ <= 0) return;
  // Real seconds: it also counts down while the game is paused.
  left_ -= platform::Time::UnscaledDeltaTime();
  platform::Text* l = Label.Get();
  if (!l) return;
  if (left_ <= 0) {
    l->text.clear();
    return;
  }
  // Full until the last 0.4 seconds, then falling evenly: with 0.2 left the alpha is 0.5.
  l->color.a = std::clamp(left_ / kFadeTime, 0.0f, 1.0f);
}

void Toast::Describe(platform::ComponentType<Toast>& t) {
  t.Field("Label", &Toast::Label).Field("Seconds", &Toast::Seconds);
}

}  // namespace stilts
