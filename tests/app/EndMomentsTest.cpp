// The ends of an attempt are seen: the win's dance and the fall play with the
// character in the picture and nothing over it, and only then does the end
// panel come in, with an entrance of its own.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "app/AutoplayBot.h"
#include "app/GameSession.h"
#include "app/Options.h"
#include "app/SessionFixture.h"
#include "flow/GameControl.h"
#include "game/GameCamera.h"
#include "platform/anim/Animator.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Camera.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Widget.h"
#include "ui/GameUI.h"
#include "ui/PanelEntrance.h"

namespace stilts::app {
namespace {

using platform::Node;
using platform::Vec2;
using platform::Vec3;

class EndMoments : public test::SessionFixture {
 protected:
  // Where a world point lands on the screen, in screen pixels (false when behind the camera).
  bool OnScreen(Vec3 world, Vec2& at) {
    platform::Camera* cam = platform::Camera::Main();
    if (!cam) return false;
    return cam->WorldToScreen(world, static_cast<float>(session_->Rt().ScreenWidth()),
                              static_cast<float>(session_->Rt().ScreenHeight()), at);
  }
  bool InPicture(Vec3 world) {
    Vec2 p;
    if (!OnScreen(world, p)) return false;
    return p.x >= 0 && p.y >= 0 && p.x <= static_cast<float>(session_->Rt().ScreenWidth()) &&
           p.y <= static_cast<float>(session_->Rt().ScreenHeight());
  }

  // Nothing of the panel is seen or takes the pointer: its dimming is clear,
  // its contents below the screen and its effects off.
  void ExpectHidden(Node* panel) {
    auto* dim = panel->GetComponent<platform::Image>();
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->color.a, 0) << "frame " << session_->Frames();
    EXPECT_FALSE(dim->raycastTarget);
    for (int i = 0; i < panel->ChildCount(); ++i) {
      Node* c = panel->GetChild(i);
      auto* w = c->GetComponent<platform::Widget>();
      if (!w || !c->ActiveInHierarchy()) continue;
      EXPECT_GT(w->ScreenRect().y, static_cast<float>(session_->Rt().ScreenHeight()))
          << c->Name() << " at frame " << session_->Frames();
    }
  }
};

TEST_F(EndMoments, TheWinDancesInTheClearThenThePanelComesIn) {
  Start(2);
  while (GameUI::Inst->EndState < 0 && session_->Frames() < 4000) BotFrame();
  ASSERT_EQ(GameUI::Inst->EndState, 1);
  Node* panel = Find("Canvas/GameWin");
  ASSERT_TRUE(panel->ActiveSelf()) << "activated the moment the level is won";
  auto* entrance = panel->GetComponent<PanelEntrance>();
  ASSERT_NE(entrance, nullptr);
  ASSERT_TRUE(GameCamera::Inst->GameWinAnim);
  EXPECT_TRUE(GameCamera::Inst->GameWinAnim->Enabled()) << "the win animation plays";

  const int64_t won = session_->Frames();
  Node* hips = Find("Player/Model/Hips");
  int waited = 0;
  while (!entrance->Shown() && waited < 600) {
    ExpectHidden(panel);
    EXPECT_TRUE(InPicture(hips->Position())) << "frame " << session_->Frames();
    EXPECT_TRUE(InPicture(Find("Player/Model/FootL")->Position()));
    Frame();
    ++waited;
  }
  const int expected = static_cast<int>(entrance->Delay / GameSession::kFrameSeconds);
  EXPECT_NEAR(waited, expected, 2) << "won at frame " << won;
  EXPECT_GE(expected, 60) << "long enough to see the dance";

  // It rises into place and takes the pointer again.
  auto* restart = Find("Canvas/GameWin/Restart")->GetComponent<platform::Button>();
  const float from = restart->position.y;
  for (int i = 0; i < 120 && !entrance->In(); ++i) Frame();
  ASSERT_TRUE(entrance->In());
  EXPECT_LT(restart->position.y, from) << "it came up from below";
  EXPECT_GT(panel->GetComponent<platform::Image>()->color.a, 0.3f) << "the dimming is back";
  EXPECT_TRUE(panel->GetComponent<platform::Image>()->raycastTarget);
  EXPECT_TRUE(restart->IsActiveAndEnabled());
}

TEST_F(EndMoments, TheFallIsFollowedUntilTheLossPanel) {
  Start(3);
  for (int i = 0; i < 150; ++i) BotFrame();
  ASSERT_EQ(GameUI::Inst->EndState, -1);
  GameControl::Inst->GameOver();
  Node* panel = Find("Canvas/GameFail");
  auto* entrance = panel->GetComponent<PanelEntrance>();
  ASSERT_NE(entrance, nullptr);
  Node* hips = Find("Player/Model/Hips");
  const Vec3 start = hips->Position();
  float rose = 0;
  int waited = 0;
  while (!entrance->Shown() && waited < 600) {
    ExpectHidden(panel);
    EXPECT_TRUE(InPicture(hips->Position()))
        << "frame " << session_->Frames() << ", " << waited << " after the fall";
    rose = std::max(rose, hips->Position().y - start.y);
    Frame();
    ++waited;
  }
  EXPECT_NEAR(waited, static_cast<int>(entrance->Delay / GameSession::kFrameSeconds), 2);
  EXPECT_GT(rose, 2) << "the fling is kept: the body flies up";
}

}  // namespace
}  // namespace stilts::app
