// Back (Escape) closes the open panel or screen first and ends the run only
// from the bare game screen.
#include <gtest/gtest.h>

#include <memory>

#include "app/BackAction.h"
#include "app/GameSession.h"
#include "app/Options.h"
#include "platform/core/Node.h"
#include "platform/services/Time.h"
#include "support/ScratchDir.h"

namespace stilts::app {
namespace {

// Opens a windowless session on a named scene, with its data in a scratch folder, and runs two
// frames before handing it over. The tests apply the back action to its runtime and check both the
// returned result and the state left behind. The folder must outlive the session, so callers
// declare it first.
std::unique_ptr<GameSession> Open(const stilts::test::ScratchDir& dir, const std::string& scene) {
  Options o;
  o.headless = true;
  o.echoLog = false;
  o.lang = "en";
  o.dataDir = dir.Path().string();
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
  // The panel is closed now, so the same call falls through to Quit. It only returns that result;
  // ending the run is left to the caller.
  EXPECT_EQ(BackAction::Apply(s->Rt()), BackAction::Result::Quit);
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
