// Back (Escape) closes the open panel or screen first, leaves an end panel
// the way its main button does, and ends the run only from the bare game
// screen, and there only when pressed twice in a short while.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/BackAction.h"
#include "app/GameSession.h"
#include "app/HeadlessOptions.h"
#include "app/HeadlessRunner.h"
#include "app/Options.h"
#include "common/Language.h"
#include "flow/GameControl.h"
#include "platform/core/Node.h"
#include "platform/services/Time.h"
#include "platform/widgets/Text.h"
#include "sims/AdDisplay.h"
#include "support/ScratchDir.h"
#include "ui/GameUI.h"

namespace stilts::app {
namespace {

std::unique_ptr<GameSession> Open(const stilts::test::ScratchDir& dir, const std::string& scene,
                                  const char* lang = "en", int level = 0) {
  Options o = test::HeadlessOptions(dir.Path());
  o.lang = lang;
  if (level > 0) o.level = level;
  o.scene = scene;
  auto s = std::make_unique<GameSession>(o);
  for (int i = 0; i < 2; ++i) s->Frame({}, GameSession::kFrameSeconds);
  return s;
}

TEST(BackAction, ClosesTheSettingsFirstThenQuitsFromTheBareGameScreen) {
  stilts::test::ScratchDir dir;
  auto s = Open(dir, "Game");
  platform::Node* setup = s->Rt().ActiveScene()->Find("Canvas/Setup");
  ASSERT_NE(setup, nullptr);
  setup->SetActive(true);
  platform::Time::SetTimeScale(0);  // as its button does
  s->Frame({}, GameSession::kFrameSeconds);
  EXPECT_EQ(BackAction::Apply(s->Rt()), BackAction::Result::Handled);
  EXPECT_FALSE(setup->ActiveSelf());
  EXPECT_EQ(platform::Time::TimeScale(), 1.0f) << "closed through its button: the game resumes";
  EXPECT_EQ(BackAction::Apply(s->Rt()), BackAction::Result::Handled) << "asks first";
  EXPECT_EQ(BackAction::Apply(s->Rt()), BackAction::Result::Quit);
}

void Frames(GameSession& s, float seconds) {
  for (int i = 0; i < static_cast<int>(seconds / GameSession::kFrameSeconds); ++i)
    s.Frame({}, GameSession::kFrameSeconds);
}

TEST(BackAction, OnTheBareGameScreenOnlyASecondBackSoonAfterQuits) {
  struct Case {
    const char* lang;
    const char* hint;
  };
  for (const Case& c : {Case{"en", "Press Back again to quit"}, Case{"zh", "再按一次返回键退出"}}) {
    SCOPED_TRACE(c.lang);
    stilts::test::ScratchDir dir;
    auto s = Open(dir, "Game", c.lang);
    auto* hint =
        s->Rt().ActiveScene()->Find("Canvas/QuitHint/Text")->GetComponent<platform::Text>();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->text.empty());
    EXPECT_EQ(BackAction::Apply(s->Rt()), BackAction::Result::Handled);
    EXPECT_EQ(hint->text, c.hint);
    // Too late: it asks again, and the hint shows again.
    Frames(*s, static_cast<float>(BackAction::kQuitWindow) + 0.5f);
    EXPECT_TRUE(hint->text.empty()) << "the hint goes with its time";
    EXPECT_EQ(BackAction::Apply(s->Rt()), BackAction::Result::Handled);
    EXPECT_EQ(hint->text, c.hint);
    Frames(*s, 1);
    EXPECT_EQ(BackAction::Apply(s->Rt()), BackAction::Result::Quit);
  }
  Language::StaticChangeLanguage(10);
}

TEST(BackAction, WhereQuittingIsNotAllowedBackOnTheBareScreenDoesNothing) {
  stilts::test::ScratchDir dir;
  auto s = Open(dir, "Game");
  BackAction::SetQuitAllowed(false);
  EXPECT_EQ(BackAction::Apply(s->Rt()), BackAction::Result::Handled);
  EXPECT_EQ(BackAction::Apply(s->Rt()), BackAction::Result::Handled);
  auto* hint = s->Rt().ActiveScene()->Find("Canvas/QuitHint/Text")->GetComponent<platform::Text>();
  EXPECT_TRUE(hint->text.empty()) << "nothing to promise";
  BackAction::SetQuitAllowed(true);
  EXPECT_EQ(BackAction::Apply(s->Rt()), BackAction::Result::Handled);
  EXPECT_EQ(BackAction::Apply(s->Rt()), BackAction::Result::Quit);
}

// On an end panel Back is the main button: its ad, then its reward, then the next attempt.
TEST(BackAction, OnAnEndPanelItPaysTheRewardAndGoesOn) {
  struct Case {
    bool win;
    float wait;  // seconds from the end: while the panel waits to come in, or once it is in
  };
  for (const Case& c : {Case{true, 0.2f}, Case{true, 2.5f}, Case{false, 0.2f}, Case{false, 2.5f}}) {
    const bool win = c.win;
    SCOPED_TRACE(win ? "win" : "loss");
    SCOPED_TRACE(c.wait);
    stilts::test::ScratchDir dir;
    auto s = Open(dir, "Game", "en", 3);
    Frames(*s, 1);
    if (win)
      GameControl::Inst->GamePass();
    else
      GameControl::Inst->GameOver();
    Frames(*s, c.wait);
    const int coins = GameUI::GetCoin();
    const int reward = static_cast<int>(GameUI::GetGameRewardCoin(win));
    ASSERT_GT(reward, 0);
    const int loads = s->Rt().SceneLoadCount();
    EXPECT_EQ(BackAction::Apply(s->Rt()), BackAction::Result::Handled) << "never quits from here";
    // An interstitial may come first; Back closes it once it may be closed.
    for (int i = 0; i < 60 * 30 && s->Rt().SceneLoadCount() == loads; ++i) {
      s->Frame({}, GameSession::kFrameSeconds);
      if (platform::AdDisplay::Current() && platform::AdDisplay::Current()->Done()) {
        EXPECT_EQ(BackAction::Apply(s->Rt()), BackAction::Result::Handled);
      }
    }
    EXPECT_EQ(s->Rt().SceneLoadCount(), loads + 1) << "the next attempt";
    EXPECT_EQ(GameUI::GetCoin(), coins + reward) << "the reward is kept";
    EXPECT_EQ(GameUI::GetLevel(), win ? 4 : 3);
  }
}

// A headless script's Escape is Back as the window takes it.
TEST(BackAction, AScriptedRunEndsOnTwoBacksInQuickSuccessionOnly) {
  struct Case {
    const char* script;
    bool quits;
  };
  const Case cases[] = {
      {"1 tap 270 750\n100 key Escape\n130 key Escape\n", true},
      {"1 tap 270 750\n100 key Escape\n300 key Escape\n", false},  // more than 2 s apart
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    stilts::test::ScratchDir dir;
    const std::filesystem::path script = dir.Path() / "back.txt";
    std::ofstream(script) << c.script;
    Options o = test::HeadlessOptions(dir.Path() / "data");
    o.level = 3;
    o.inputFile = script.string();
    o.frames = 400;
    const RunResult r = HeadlessRunner::Play(o);
    if (c.quits)
      EXPECT_EQ(r.frames, 129) << r.Line();
    else
      EXPECT_EQ(r.frames, 400) << r.Line();
  }
}

TEST(BackAction, OtherScreensGoBackToTheGame) {
  for (const char* scene : {"Shop", "ShopGrid", "GameMission"}) {
    SCOPED_TRACE(scene);
    // A new folder and session for each screen, so no saved progress passes from one to the next.
    stilts::test::ScratchDir dir;
    auto s = Open(dir, scene);
    EXPECT_EQ(BackAction::Apply(s->Rt()), BackAction::Result::Handled);
    // The active scene is checked after one more frame, which gives the requested change time to
    // happen.
    s->Frame({}, GameSession::kFrameSeconds);
    EXPECT_EQ(s->Rt().ActiveScene()->Name(), "Game");
  }
}

}  // namespace
}  // namespace stilts::app
