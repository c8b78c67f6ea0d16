// The settings panel as a pause menu: restart the level or go home, keeping
// coins and progress, with labels in the player's language.
#include <gtest/gtest.h>

#include "common/Language.h"
#include "flow/LevelFixture.h"
#include "platform/core/Runtime.h"
#include "platform/services/Store.h"
#include "platform/services/Time.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Text.h"
#include "ui/GameUI.h"
#include "ui/PauseMenu.h"

using namespace platform;
using stilts::GameUI;
using stilts::Language;
using stilts::PauseMenu;
using stilts::test::LevelFixture;

namespace {

// Adds a PauseMenu with two real buttons to the fixture's settings panel and records which scene
// gets built. Tests either go through Open and Press, which tap the screen, or call the menu's
// handlers directly.
struct PauseScene {
  LevelFixture f;
  PauseMenu* menu = nullptr;
  Button* restart = nullptr;
  Button* home = nullptr;
  Text* restartLabel = nullptr;
  Text* homeLabel = nullptr;
  // Written by the scene builders, so it names the last scene that was really built, not merely
  // requested.
  std::string loaded;

  PauseScene() {
    f.h.UseStoreDir();
    Node* setup = f.scene->Find("Canvas/Setup");
    menu = setup->AddComponent<PauseMenu>();
    // The label comes back through a reference to the pointer, so callers must pass the member
    // itself for it to be filled in.
    auto button = [&](const char* name, float x, Text*& label) {
      Node* n = setup->CreateChild(name);
      auto* b = n->AddComponent<Button>();
      b->position = {x, 200};
      b->size = {150, 90};
      label = n->CreateChild("Label")->AddComponent<Text>();
      return b;
    };
    // The centres are 160 apart and each button is 150 wide, which leaves a gap of 10, so a tap in
    // the middle of one cannot hit the other.
    restart = button("btnRestart", -80, restartLabel);
    home = button("btnHome", 80, homeLabel);
    menu->Restart = Ref<Button>(restart);
    menu->Home = Ref<Button>(home);
    menu->RestartLabel = Ref<Text>(restartLabel);
    menu->HomeLabel = Ref<Text>(homeLabel);
    for (const char* name : {"Game", "GameMission"})
      f.h.Rt().RegisterSceneBuilder(name, [this, name](Scene&) { loaded = name; });
    // Started last, so the menu finds its buttons and labels already wired and the builders
    // registered.
    f.Start();
  }

  void Open() {
    f.h.Tap({60, 40});  // the fixture's settings button
    ASSERT_TRUE(f.scene->Find("Canvas/Setup")->ActiveSelf());
    ASSERT_EQ(Time::TimeScale(), 0);
  }
  void Press(Button* b) {
    // Taps the middle of the button on screen instead of calling Click, so layout and hit testing
    // take part too.
    Rect r = b->ScreenRect();
    f.h.Tap({r.x + r.w / 2, r.y + r.h / 2});
  }
};

TEST(PauseMenuTest, RestartPlaysThisLevelAgainAndHomeOpensTheLevelScreen) {
  struct Case {
    bool home;
    const char* scene;
  };
  for (Case c : {Case{false, "Game"}, Case{true, "GameMission"}}) {
    SCOPED_TRACE(c.scene);
    PauseScene s;
    Store::SetInt("Level", 4);
    Store::SetInt("0Coin", 250);
    // Gets an attempt under way first, so that leaving happens half way through a level and not
    // before it.
    s.f.Touch();
    s.f.h.StepSeconds(0.5f);
    s.Open();
    s.Press(c.home ? s.home : s.restart);
    // No step comes in between: the tap alone must be enough for the new scene to be built.
    EXPECT_EQ(s.loaded, c.scene);
    EXPECT_EQ(Time::TimeScale(), 1) << "the pause ends with the panel";
    EXPECT_EQ(GameUI::GetLevel(), 4);
    EXPECT_EQ(GameUI::GetCoin(), 250) << "an attempt left half way earns and loses nothing";
  }
}

TEST(PauseMenuTest, AnAttemptThatHadEndedIsPaidOnceBeforeLeaving) {
  PauseScene s;
  Store::SetInt("Level", 3);
  s.f.control->GameWinCount = 5;
  s.f.ui->Gameover(true);  // the level moves on to 4
  s.f.h.Step();
  const int reward = static_cast<int>(GameUI::GetGameRewardCoin(true));
  // The level was advanced to 4 by the win, so the five steps give 90 coins.
  ASSERT_EQ(reward, (4 + 5) * 10);
  s.menu->OnHome();
  // Both presses fall before the next frame, so the second must neither pay again, which would
  // make 180, nor replace the pending scene.
  s.menu->OnRestart();  // a second press in the same frame pays nothing more
  s.f.h.Step();
  EXPECT_EQ(GameUI::GetCoin(), reward);
  EXPECT_EQ(GameUI::GetLevel(), 4);
  EXPECT_EQ(s.loaded, "GameMission") << "the first request stands";
}

TEST(PauseMenuTest, LabelsFollowTheLanguage) {
  PauseScene s;
  Language::StaticChangeLanguage(10);
  s.Open();
  // The panel holds the time scale at 0, so the labels must be refreshed by frames that do not
  // depend on game time.
  s.f.h.Step();
  // Under language 10 the labels show the menu's own texts unchanged; under 6 they show the
  // translations.
  EXPECT_EQ(s.restartLabel->text, s.menu->RestartText);
  EXPECT_EQ(s.homeLabel->text, s.menu->HomeText);
  Language::StaticChangeLanguage(6);  // as the panel's language button does
  s.f.h.Step();
  EXPECT_EQ(s.restartLabel->text, "重玩本关");
  EXPECT_EQ(s.homeLabel->text, "主页");
}

}  // namespace
