// What a picture drawn between two frames shows: right after a scene load and
// on the very first frame, the camera stands where play will put it and the
// display's labels already read the level and the balance.
#include <gtest/gtest.h>

#include <string>

#include "app/AutoplayBot.h"
#include "app/GameSession.h"
#include "app/HeadlessOptions.h"
#include "app/Options.h"
#include "platform/core/Node.h"
#include "platform/services/Store.h"
#include "platform/widgets/Camera.h"
#include "platform/widgets/Text.h"
#include "support/ScratchDir.h"
#include "ui/GameUI.h"

namespace stilts::app {
namespace {

using platform::Vec3;

struct Picture {
  Vec3 eye, forward;
  float fieldOfView = 0;
  std::string level, coins;
  int activeLayouts = 0;
};

Picture Take(GameSession& s) {
  Picture p;
  platform::Scene* scene = s.Rt().ActiveScene();
  if (platform::Camera* cam = platform::Camera::Main()) {
    p.eye = cam->GetNode()->Position();
    p.forward = cam->GetNode()->Forward();
    p.fieldOfView = cam->fieldOfView;
  }
  if (platform::Node* n = scene->Find("Canvas/Level/LV"))
    p.level = n->GetComponent<platform::Text>()->text;
  if (platform::Node* n = scene->Find("Canvas/Coin/Text"))
    p.coins = n->GetComponent<platform::Text>()->text;
  if (platform::Node* levels = scene->Find("Levels"))
    for (int i = 0; i < levels->ChildCount(); ++i)
      p.activeLayouts += levels->GetChild(i)->ActiveSelf();
  return p;
}

void ExpectSamePicture(const Picture& drawn, const Picture& next) {
  EXPECT_LT(Vec3::Distance(drawn.eye, next.eye), 1e-3f);
  EXPECT_LT(Vec3::Distance(drawn.forward, next.forward), 1e-3f);
  EXPECT_FLOAT_EQ(drawn.fieldOfView, next.fieldOfView);
  EXPECT_EQ(drawn.level, next.level);
  EXPECT_EQ(drawn.coins, next.coins);
  EXPECT_EQ(drawn.activeLayouts, 1);
}

Options Headless(const stilts::test::ScratchDir& dir) {
  Options o = app::test::HeadlessOptions(dir.Path());
  o.autoplay = true;
  return o;
}

TEST(ScenePicture, TheFirstFrameShowsTheBalanceAndTheCamerasPlace) {
  stilts::test::ScratchDir dir;
  platform::Store::Open(dir.Path());
  platform::Store::SetInt("0Coin", 1500);
  Options o = Headless(dir);
  o.level = 3;
  GameSession s(o);
  s.Frame({}, GameSession::kFrameSeconds);
  Picture first = Take(s);
  EXPECT_EQ(first.coins, "1.5K");
  EXPECT_EQ(first.level, "Level 3");
  s.Frame({}, GameSession::kFrameSeconds);
  ExpectSamePicture(first, Take(s));
}

TEST(ScenePicture, APictureDrawnRightAfterAReloadIsTheStartedScene) {
  for (bool win : {true, false}) {
    SCOPED_TRACE(win ? "after a win" : "after a loss");
    stilts::test::ScratchDir dir;
    Options o = Headless(dir);
    o.level = 2;
    GameSession s(o);
    AutoplayBot bot;
    const int loads = s.Rt().SceneLoadCount();
    for (int i = 0; i < 3000 && s.Rt().SceneLoadCount() == loads; ++i) {
      platform::FrameInput in = bot.Next(s.Rt());
      if (!win && !s.AttemptEnded()) {
        // For a loss one tap starts the run, never steered; the bot takes the end screen.
        in = platform::FrameInput{};
        in.pointer = {270, 750};
        in.pointerDown = in.pointerHeld = s.Frames() == 0;
        in.pointerUp = s.Frames() == 1;
      }
      s.Frame(in, GameSession::kFrameSeconds);
    }
    ASSERT_NE(s.Rt().SceneLoadCount(), loads) << s.Result().Line();
    ASSERT_EQ(s.Played().size(), 1u);
    EXPECT_EQ(s.Played().front().outcome, win ? "win" : "loss");
    Picture drawn = Take(s);       // what the window draws before the next frame
    EXPECT_GT(drawn.eye.y, 2.0f);  // not from the ground at the origin
    EXPECT_EQ(drawn.level, "Level " + std::to_string(GameUI::GetLevel()));
    EXPECT_EQ(drawn.coins, GameUI::FormatNumber(GameUI::GetCoin()));
    s.Frame({}, GameSession::kFrameSeconds);
    ExpectSamePicture(drawn, Take(s));
  }
}

// The win advances the level before the win screen starts, and the video
// button pays for the level then stored: its label says that amount.
TEST(ScenePicture, TheWinScreensVideoButtonShowsWhatItPays) {
  stilts::test::ScratchDir dir;
  Options o = Headless(dir);
  o.level = 1;
  GameSession s(o);
  AutoplayBot bot;
  for (int i = 0; i < 3000 && !s.AttemptEnded(); ++i)
    s.Frame(bot.Next(s.Rt()), GameSession::kFrameSeconds);
  ASSERT_EQ(s.Result().outcome, "win");
  s.Frame({}, GameSession::kFrameSeconds);
  platform::Node* label = s.Rt().ActiveScene()->Find("Canvas/GameWin/btnVideo/txtCoin");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(GameUI::GetLevel(), 2);
  EXPECT_EQ(label->GetComponent<platform::Text>()->text, "+300");
}

}  // namespace
}  // namespace stilts::app
