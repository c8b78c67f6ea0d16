/*
 * Keeps the switches as numbers in the Store and redraws the panel from what is stored. Start
 * wires each button to a handler that writes the new value and then calls the matching Update
 * method, which reads it back, so the child nodes follow the store and not a copy in the class.
 * The language goes through Language instead. The static methods need no panel, so other code can
 * read or apply a setting without one.
 */
#include "ui/SetupUI.h"

#include "common/Language.h"
#include "platform/core/Node.h"
#include "platform/services/Device.h"
#include "platform/services/Store.h"
#include "platform/widgets/Button.h"
#include "util/StoreKeys.h"

namespace stilts {

namespace {

constexpr const char* kVolumeKey = StoreKeys::kVolume;
constexpr const char* kVibrateKey = StoreKeys::kVibrate;
constexpr const char* kMarksKey = StoreKeys::kMarks;
constexpr const char* kMusicKey = StoreKeys::kMusic;

// A stored switch: 0 on, anything else off.
int Switched(const char* key) {
  // Gives the value to store next: an absent key reads as 0, so the first press gives 1, which is
  // off, and the second gives 0 again.
  return platform::Store::GetInt(key, 0) == 0 ? 1 : 0;
}

void SetActiveAt(const platform::Node* root, std::string_view path, bool active) {
  // A path with no node is skipped, so a layout may leave out some of these children.
  if (platform::Node* n = root->Find(path)) n->SetActive(active);
}

platform::Button* ButtonAt(const platform::Node* root, std::string_view path) {
  platform::Node* n = root->Find(path);
  return n ? n->GetComponent<platform::Button>() : nullptr;
}

}  // namespace

void SetupUI::Start() {
  // The handlers hold a Ref and test it before redrawing, so a press is still stored when the
  // panel is gone by then.
  platform::Ref<SetupUI> self(this);
  if (auto* sound = ButtonAt(GetNode(), "btnSound"))
    sound->AddListener([self] {
      // Any stored value but 0 plays as muted, so the press turns the sound on.
      platform::Store::SetInt(kVolumeKey, platform::Store::GetInt(kVolumeKey, 0) == 0 ? 1 : 0);
      if (self) self->UpdateVolume();
    });
  UpdateVolume();
  if (auto* music = ButtonAt(GetNode(), "btnMusic"))
    music->AddListener([self] {
      platform::Store::SetInt(kMusicKey, Switched(kMusicKey));
      if (self) self->UpdateMusic();
    });
  UpdateMusic();
  UpdateLanguage();
  UpdateMarks();
  UpdateVibrate();
  if (auto* vibrate = ButtonAt(GetNode(), "btnVibrate"))
    vibrate->AddListener([self] {
      // Leaves the stored choice as it was on a device that cannot vibrate.
      if (!platform::Device::CanVibrate()) return;
      platform::Store::SetInt(kVibrateKey, platform::Store::GetInt(kVibrateKey, 0) == 0 ? 1 : 0);
      if (self) self->UpdateVibrate();
      // Switched on: a short buzz says so.
      if (VibrationOn()) platform::Device::Vibrate(30);
    });
  if (auto* marks = ButtonAt(GetNode(), "btnMarks"))
    marks->AddListener([self] {
      // MarksShown is true for a stored 0, so shown marks store 1 and hidden ones store 0.
      platform::Store::SetInt(kMarksKey, MarksShown() ? 1 : 0);
      if (self) self->UpdateMarks();
    });
  if (auto* language = ButtonAt(GetNode(), "btnLanguage"))
    language->AddListener([self] {
      Language::StaticChangeLanguage(Language::IsChinese() ? platform::SystemLanguage::English
                                                           : platform::SystemLanguage::Chinese);
      if (self) self->UpdateLanguage();
    });
}

void SetupUI::UpdateVolume() {
  const int volume = platform::Store::GetInt(kVolumeKey, 0);
  SetActiveAt(GetNode(), "btnSound/Open", volume == 0);
  SetActiveAt(GetNode(), "btnSound/Close", volume == 1);
  if (auto* sound = ButtonAt(GetNode(), "btnSound"))
    sound->color = volume == 0 ? SoundOnColor : SoundOffColor;
  ApplyStoredVolume();
}

void SetupUI::UpdateMusic() {
  const bool on = platform::Store::GetInt(kMusicKey, 0) == 0;
  SetActiveAt(GetNode(), "btnMusic/Open", on);
  SetActiveAt(GetNode(), "btnMusic/Close", !on);
  platform::Device::SetMusicVolume(on ? 1.0f : 0.0f);
}

void SetupUI::ApplyStoredVolume() {
  const int volume = platform::Store::GetInt(kVolumeKey, 0);
  platform::Device::SetMasterVolume(volume == 0 ? 1.0f : 0.0f);
  platform::Device::SetMusicVolume(platform::Store::GetInt(kMusicKey, 0) == 0 ? 1.0f : 0.0f);
}

bool SetupUI::MarksShown() {
  return platform::Store::GetInt(kMarksKey, 0) == 0;
}

const char* SetupUI::MarksKey() {
  return kMarksKey;
}

void SetupUI::UpdateMarks() {
  SetActiveAt(GetNode(), "btnMarks/On", MarksShown());
  SetActiveAt(GetNode(), "btnMarks/Off", !MarksShown());
}

void SetupUI::UpdateLanguage() {
  const bool chinese = Language::IsChinese();
  // The button names the language a press would switch to: while Chinese is in use it shows
  // txtEnglish.
  SetActiveAt(GetNode(), "btnLanguage/txtEnglish", chinese);
  SetActiveAt(GetNode(), "btnLanguage/txtChinese", !chinese);
}

void SetupUI::UpdateVibrate() {
  const bool stored = platform::Store::GetInt(kVibrateKey, 0) == 0;
  const bool can = platform::Device::CanVibrate();
  // Exactly one of the three children shows: a stored 0 gives Image if the device can vibrate and
  // Unavailable if it cannot; a stored 1 gives Off or Unavailable.
  SetActiveAt(GetNode(), "btnVibrate/Image", stored && can);
  SetActiveAt(GetNode(), "btnVibrate/Off", !stored && can);
  SetActiveAt(GetNode(), "btnVibrate/Unavailable", !can);
  if (auto* button = ButtonAt(GetNode(), "btnVibrate")) button->interactable = can;
}

bool SetupUI::VibrationOn() {
  return platform::Store::GetInt(kVibrateKey, 0) == 0 && platform::Device::CanVibrate();
}

void SetupUI::Describe(platform::ComponentType<SetupUI>& t) {
  t.Field("SoundOnColor", &SetupUI::SoundOnColor).Field("SoundOffColor", &SetupUI::SoundOffColor);
}

}  // namespace stilts
