// The settings panel: sound, language and the read-only vibration display.
#include <gtest/gtest.h>

#include <limits>

#include "common/Language.h"
#include "platform/services/Device.h"
#include "platform/services/Store.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Text.h"
#include "support/Harness.h"
#include "ui/SetupUI.h"

using namespace platform;
using stilts::Language;
using stilts::SetupUI;
using stilts::test::Harness;

namespace {

class SetupUITest : public ::testing::Test {
 protected:
  Harness h;
  Node* panel = nullptr;
  SetupUI* setup = nullptr;
  Text* label = nullptr;  // a translated label elsewhere in the scene

  Button* ButtonAt(const std::string& path) { return panel->Find(path)->GetComponent<Button>(); }
  bool Shown(const std::string& path) { return panel->Find(path)->ActiveSelf(); }

  // The panel starts hidden, as in the game scene; Show opens it.
  void Load() {
    Scene& s = h.NewScene("Game");
    panel = s.CreateNode("Setup");
    setup = panel->AddComponent<SetupUI>();
    Node* sound = s.CreateNode("btnSound", panel);
    sound->AddComponent<Button>();
    s.CreateNode("Open", sound);
    s.CreateNode("Close", sound);
    Node* language = s.CreateNode("btnLanguage", panel);
    language->AddComponent<Button>();
    s.CreateNode("txtEnglish", language);
    s.CreateNode("txtChinese", language);
    s.CreateNode("Image", s.CreateNode("btnVibrate", panel));
    panel->SetActive(false);
    Node* caption = s.CreateNode("Caption");
    label = caption->AddComponent<Text>();
    label->SetText("Restart");
    caption->AddComponent<Language>();
    h.Start();
    h.Step();
  }
  void Show() {
    panel->SetActive(true);
    h.Step();
  }
};

TEST_F(SetupUITest, FreshInstallationShowsSoundOnAndSetsFullVolume) {
  Load();
  Device::SetMasterVolume(0.3f);
  Show();
  EXPECT_TRUE(Shown("btnSound/Open"));
  EXPECT_FALSE(Shown("btnSound/Close"));
  EXPECT_EQ(Device::MasterVolume(), 1.0f);
}

TEST_F(SetupUITest, SoundButtonToggles) {
  Load();
  Show();
  ASSERT_TRUE(ButtonAt("btnSound")->Click());
  EXPECT_EQ(Store::GetInt("volume"), 1);
  EXPECT_EQ(Device::MasterVolume(), 0.0f);
  EXPECT_FALSE(Shown("btnSound/Open"));
  EXPECT_TRUE(Shown("btnSound/Close"));
  ASSERT_TRUE(ButtonAt("btnSound")->Click());
  EXPECT_EQ(Store::GetInt("volume"), 0);
  EXPECT_EQ(Device::MasterVolume(), 1.0f);
  EXPECT_TRUE(Shown("btnSound/Open"));
  EXPECT_FALSE(Shown("btnSound/Close"));
}

TEST_F(SetupUITest, SoundButtonTurnsAnyStoredMuteBackOn) {
  // Stored values that are neither 0 nor 1 play as muted; a press must turn
  // the sound on, not compute a new odd value (or overflow) from them.
  for (int stored : {std::numeric_limits<int>::min(), -1, 2, std::numeric_limits<int>::max()}) {
    Store::SetInt("volume", stored);
    Load();
    Show();
    EXPECT_EQ(Device::MasterVolume(), 0.0f) << stored;
    ASSERT_TRUE(ButtonAt("btnSound")->Click());
    EXPECT_EQ(Store::GetInt("volume"), 0) << stored;
    EXPECT_EQ(Device::MasterVolume(), 1.0f) << stored;
    EXPECT_TRUE(Shown("btnSound/Open")) << stored;
  }
}

TEST_F(SetupUITest, StoredMuteReachesTheVolumeOnlyWhenThePanelOpens) {
  Store::SetInt("volume", 1);
  Load();
  EXPECT_EQ(Device::MasterVolume(), 1.0f);
  Show();
  EXPECT_EQ(Device::MasterVolume(), 0.0f);
  EXPECT_TRUE(Shown("btnSound/Close"));
}

TEST_F(SetupUITest, LanguageButtonSwitchesAndRewritesLabels) {
  Store::SetInt("language", 6);
  Load();
  EXPECT_EQ(label->GetText(), "重新开始");
  Show();
  EXPECT_TRUE(Shown("btnLanguage/txtEnglish"));
  EXPECT_FALSE(Shown("btnLanguage/txtChinese"));

  ASSERT_TRUE(ButtonAt("btnLanguage")->Click());
  EXPECT_EQ(Store::GetInt("language"), 10);
  EXPECT_EQ(label->GetText(), "Restart");
  EXPECT_FALSE(Shown("btnLanguage/txtEnglish"));
  EXPECT_TRUE(Shown("btnLanguage/txtChinese"));

  ASSERT_TRUE(ButtonAt("btnLanguage")->Click());
  EXPECT_EQ(Store::GetInt("language"), 6);
  EXPECT_EQ(label->GetText(), "重新开始");
  EXPECT_TRUE(Shown("btnLanguage/txtEnglish"));
}

TEST_F(SetupUITest, VibrationIsShownFromTheStoreOnly) {
  struct Case {
    bool stored;
    int value;
    bool shown;
  };
  const Case cases[] = {{false, 0, true}, {true, 0, true}, {true, 1, false}, {true, 7, false}};
  Load();
  Show();
  for (const Case& c : cases) {
    if (c.stored)
      Store::SetInt("Vibrate", c.value);
    else
      Store::DeleteKey("Vibrate");
    panel->Find("btnVibrate/Image")->SetActive(!c.shown);
    setup->UpdateVibrate();
    EXPECT_EQ(Shown("btnVibrate/Image"), c.shown) << c.value;
  }
}

}  // namespace
