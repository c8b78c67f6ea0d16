// The settings panel: sound, language, vibration where the device can, and the cube marks.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "common/Language.h"
#include "game/GameEvents.h"
#include "platform/services/Device.h"
#include "platform/services/Store.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Text.h"
#include "support/Harness.h"
#include "ui/Haptics.h"
#include "ui/SetupUI.h"

using namespace platform;
using stilts::GameEventKind;
using stilts::Language;
using stilts::SetupUI;
using stilts::test::Harness;

namespace {

// Drives the settings panel through its buttons and checks three results of a press: the stored
// value, the device state and which child of the row is shown. Load builds and starts a new scene
// with the panel hidden, Show opens it, and a test then presses buttons and reads back. Values
// stored before Show are what the panel has to pick up. Sound, music, vibration and cube marks
// share one convention: an absent key or 0 means on, another value means off. Load may be called
// repeatedly in one test, which the loops over stored values use.
class SetupUITest : public ::testing::Test {
 protected:
  Harness h;
  Node* panel = nullptr;
  SetupUI* setup = nullptr;
  Text* label = nullptr;  // a translated label elsewhere in the scene

  // The path is relative to the panel and must name an existing node, because the result of Find
  // is used at once.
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
    Node* music = s.CreateNode("btnMusic", panel);
    music->AddComponent<Button>();
    s.CreateNode("Open", music);
    s.CreateNode("Close", music);
    Node* language = s.CreateNode("btnLanguage", panel);
    language->AddComponent<Button>();
    s.CreateNode("txtEnglish", language);
    s.CreateNode("txtChinese", language);
    Node* vibrate = s.CreateNode("btnVibrate", panel);
    vibrate->AddComponent<Button>();
    for (const char* child : {"Image", "Off", "Unavailable"}) s.CreateNode(child, vibrate);
    Node* marks = s.CreateNode("btnMarks", panel);
    marks->AddComponent<Button>();
    s.CreateNode("On", marks);
    s.CreateNode("Off", marks);
    // Hiding comes before Start, so opening the panel in Show is what applies the stored sound
    // setting. StoredMuteReachesTheVolumeOnlyWhenThePanelOpens depends on this order.
    panel->SetActive(false);
    Node* caption = s.CreateNode("Caption");
    label = caption->AddComponent<Text>();
    // The English text is set before Language is added and the scene starts. With language 6
    // stored, the label already reads in Chinese when Load returns.
    label->SetText("Restart");
    caption->AddComponent<Language>();
    h.Start();
    h.Step();
  }
  void Show() {
    panel->SetActive(true);
    // The step lets the panel react to being opened before a test reads its rows.
    h.Step();
  }
};

TEST_F(SetupUITest, FreshInstallationShowsSoundOnAndSetsFullVolume) {
  Load();
  // An odd volume set after Load shows that the later 1.0 comes from opening the panel and is not
  // left over from before.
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
  // The stored number is a mute flag, so the first press on a fresh store writes 1 and the volume
  // drops to 0.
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
    // From the second pass on, the press of the pass before has left the volume at 1, so 0 here
    // proves that opening the panel applied the stored value.
    EXPECT_EQ(Device::MasterVolume(), 0.0f) << stored;
    ASSERT_TRUE(ButtonAt("btnSound")->Click());
    EXPECT_EQ(Store::GetInt("volume"), 0) << stored;
    EXPECT_EQ(Device::MasterVolume(), 1.0f) << stored;
    EXPECT_TRUE(Shown("btnSound/Open")) << stored;
  }
}

TEST_F(SetupUITest, MusicButtonTogglesTheMusicAloneUnderTheSoundSwitch) {
  struct Case {
    bool stored;
    int value;
    bool on;  // as shown and heard; a press then stores the other choice
  };
  // A press stores 1 where the music was on and 0 where it was off, so 7 goes to 0 and not to some
  // value computed from 7.
  const Case cases[] = {{false, 0, true}, {true, 0, true}, {true, 1, false}, {true, 7, false}};
  for (const Case& c : cases) {
    Store::DeleteKey("music");
    if (c.stored) Store::SetInt("music", c.value);
    // Half volume is neither of the two expected results, so the panel has to set the music volume
    // itself in each case.
    Device::SetMusicVolume(0.5f);
    Load();
    Show();
    EXPECT_EQ(Device::MusicVolume(), c.on ? 1.0f : 0.0f) << c.value;
    EXPECT_EQ(Shown("btnMusic/Open"), c.on) << c.value;
    EXPECT_EQ(Shown("btnMusic/Close"), !c.on) << c.value;
    ASSERT_TRUE(ButtonAt("btnMusic")->Click());
    EXPECT_EQ(Store::GetInt("music"), c.on ? 1 : 0) << c.value;
    EXPECT_EQ(Device::MusicVolume(), c.on ? 0.0f : 1.0f) << c.value;
    EXPECT_EQ(Shown("btnMusic/Open"), !c.on) << c.value;
    // The sound switch stays where it was, and still silences everything.
    EXPECT_EQ(Device::MasterVolume(), 1.0f);
    // The music press must not write the sound key, otherwise the two switches would be tied
    // together.
    EXPECT_FALSE(Store::HasKey("volume"));
  }
  // The last case ends with the music on at full volume, so the silence now comes from the master
  // volume alone.
  ASSERT_TRUE(ButtonAt("btnSound")->Click());
  EXPECT_EQ(Device::MasterVolume(), 0.0f);
  Device::SetMusicVolume(1);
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
  // The row names the language a press would switch to: English while 6 is stored, Chinese while
  // 10 is stored.
  EXPECT_TRUE(Shown("btnLanguage/txtEnglish"));
  EXPECT_FALSE(Shown("btnLanguage/txtChinese"));

  ASSERT_TRUE(ButtonAt("btnLanguage")->Click());
  EXPECT_EQ(Store::GetInt("language"), 10);
  // No step runs between the press and this check, so labels outside the panel must be rewritten
  // during the press itself.
  EXPECT_EQ(label->GetText(), "Restart");
  EXPECT_FALSE(Shown("btnLanguage/txtEnglish"));
  EXPECT_TRUE(Shown("btnLanguage/txtChinese"));

  ASSERT_TRUE(ButtonAt("btnLanguage")->Click());
  EXPECT_EQ(Store::GetInt("language"), 6);
  EXPECT_EQ(label->GetText(), "重新开始");
  EXPECT_TRUE(Shown("btnLanguage/txtEnglish"));
}

// A vibrating device as a test double: what it was asked to do.
std::vector<int> g_buzzes;
bool g_canVibrate = true;

// Clears the record as well, so buzzes are counted from this call on. The two callbacks capture
// nothing and work on the globals, so they stay usable after the function returns.
void InstallVibrator(bool can) {
  g_buzzes.clear();
  g_canVibrate = can;
  Device::SetVibrator({[] { return g_canVibrate; }, [](int ms) { g_buzzes.push_back(ms); }});
}

TEST_F(SetupUITest, VibrateIsASwitchOfTheStoredKeyWhereTheDeviceCanVibrate) {
  struct Case {
    bool stored;
    int value;
    bool on;
  };
  const Case cases[] = {{false, 0, true}, {true, 0, true}, {true, 1, false}, {true, 7, false}};
  InstallVibrator(true);
  Load();
  Show();
  for (const Case& c : cases) {
    if (c.stored)
      Store::SetInt("Vibrate", c.value);
    else
      Store::DeleteKey("Vibrate");
    // The panel is already open and the key was changed without a press, so the row has to be
    // refreshed by hand.
    setup->UpdateVibrate();
    EXPECT_EQ(Shown("btnVibrate/Image"), c.on) << c.value;
    EXPECT_EQ(Shown("btnVibrate/Off"), !c.on) << c.value;
    EXPECT_FALSE(Shown("btnVibrate/Unavailable"));
    EXPECT_EQ(SetupUI::VibrationOn(), c.on);
  }
  // Off (7) -> on: stored 0, a short buzz; on -> off: stored 1, no buzz.
  ASSERT_TRUE(ButtonAt("btnVibrate")->Click());
  EXPECT_EQ(Store::GetInt("Vibrate"), 0);
  EXPECT_TRUE(Shown("btnVibrate/Image"));
  // Exactly one buzz also shows that opening the panel and the refreshes in the loop made none.
  ASSERT_EQ(g_buzzes.size(), 1u);
  ASSERT_TRUE(ButtonAt("btnVibrate")->Click());
  EXPECT_EQ(Store::GetInt("Vibrate"), 1);
  EXPECT_TRUE(Shown("btnVibrate/Off"));
  EXPECT_EQ(g_buzzes.size(), 1u);
}

TEST_F(SetupUITest, VibrateIsShownUnavailableWhereTheDeviceCannotVibrate) {
  Device::SetVibrator({});  // the desktop, headless
  g_buzzes.clear();
  Load();
  Show();
  // The first pass has no vibrator callbacks at all; the second has them, but the device answers
  // that it cannot vibrate. Both must look the same to the player.
  for (bool browserWithoutTheCall : {false, true}) {
    if (browserWithoutTheCall) {
      InstallVibrator(false);
      setup->UpdateVibrate();
    }
    EXPECT_TRUE(Shown("btnVibrate/Unavailable"));
    EXPECT_FALSE(Shown("btnVibrate/Image"));
    EXPECT_FALSE(Shown("btnVibrate/Off"));
    EXPECT_FALSE(ButtonAt("btnVibrate")->interactable);
    ButtonAt("btnVibrate")->Click();
    EXPECT_FALSE(Store::HasKey("Vibrate"));
    // The key is absent, which would count as on elsewhere, so the device's answer has to take
    // precedence over the stored choice.
    EXPECT_FALSE(SetupUI::VibrationOn());
    EXPECT_TRUE(g_buzzes.empty());
  }
}

TEST_F(SetupUITest, HitsAndWinsVibrateOnlyWhenSwitchedOnAndTheDeviceCan) {
  struct Case {
    const char* what;
    bool can;
    int stored;  // -1: absent
    std::vector<GameEventKind> events;
    std::vector<int> buzzes;
  };
  using K = GameEventKind;
  const Case cases[] = {
      {"a hit", true, -1, {K::ObstacleHit}, {40}},
      {"a win", true, 0, {K::Won}, {160}},
      {"both feet at once", true, 0, {K::ObstacleHit, K::ObstacleHit}, {40}},
      {"other moments", true, 0, {K::CubePicked, K::PairsLost, K::Fell, K::StepReached}, {}},
      {"switched off", true, 1, {K::ObstacleHit, K::Won}, {}},
      {"no device", false, 0, {K::ObstacleHit, K::Won}, {}},
  };
  for (const Case& c : cases) {
    InstallVibrator(c.can);
    if (c.stored >= 0)
      Store::SetInt("Vibrate", c.stored);
    else
      Store::DeleteKey("Vibrate");
    Scene& s = h.NewScene("Game");
    s.CreateNode("Haptics")->AddComponent<stilts::Haptics>();
    h.Start();
    h.Step();
    // The events are raised without a step between them, so two hits fall in the same frame and
    // must give one buzz of 40, not two.
    for (K k : c.events) stilts::GameEvents::Raise(k);
    EXPECT_EQ(g_buzzes, c.buzzes) << c.what;
  }
}

TEST_F(SetupUITest, SoundButtonColourFollowsTheSound) {
  Load();
  Show();
  Button* sound = ButtonAt("btnSound");
  EXPECT_EQ(sound->color, setup->SoundOnColor);
  ASSERT_TRUE(sound->Click());
  EXPECT_EQ(sound->color, setup->SoundOffColor);
  // If both colours were equal, the other checks in this test would pass without the button ever
  // changing.
  EXPECT_FALSE(setup->SoundOnColor == setup->SoundOffColor);
  ASSERT_TRUE(sound->Click());
  EXPECT_EQ(sound->color, setup->SoundOnColor);
}

TEST_F(SetupUITest, CubeMarksAreOnByDefaultAndTheirRowSwitchesThem) {
  // Asked before Load, so the default has to come from the store without a panel in the scene.
  EXPECT_TRUE(SetupUI::MarksShown());
  Load();
  Show();
  EXPECT_TRUE(Shown("btnMarks/On"));
  EXPECT_FALSE(Shown("btnMarks/Off"));
  ASSERT_TRUE(ButtonAt("btnMarks")->Click());
  EXPECT_EQ(Store::GetInt(SetupUI::MarksKey()), 1);
  EXPECT_FALSE(SetupUI::MarksShown());
  EXPECT_FALSE(Shown("btnMarks/On"));
  EXPECT_TRUE(Shown("btnMarks/Off"));
  ASSERT_TRUE(ButtonAt("btnMarks")->Click());
  EXPECT_EQ(Store::GetInt(SetupUI::MarksKey()), 0);
  EXPECT_TRUE(SetupUI::MarksShown());
  // A value no build writes counts as off, not as a crash or a flip.
  Store::SetInt(SetupUI::MarksKey(), 5);
  EXPECT_FALSE(SetupUI::MarksShown());
}

}  // namespace
