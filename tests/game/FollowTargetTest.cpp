// The columns' follower: keeps its height, follows the target in x and z,
// and stops where the attempt ended.
#include <gtest/gtest.h>

#include "flow/GameControl.h"
#include "game/FollowTarget.h"
#include "platform/core/Node.h"
#include "support/Harness.h"

using namespace platform;
using stilts::FollowTarget;
using stilts::GameControl;
using stilts::GameState;
using stilts::test::Harness;

namespace {

// Checks how a column follows its target: x and z come from the target plus the offset, while y
// starts from the column's own height. The scene sets the target and offset before the harness
// starts, and the tests then move the target and run frames. A GameControl is part of the scene
// because its state decides whether the column still follows.
struct FollowScene {
  Harness h;
  Node* target = nullptr;
  Node* column = nullptr;
  FollowTarget* follow = nullptr;
  GameControl* control = nullptr;
  explicit FollowScene(Vec3 offset) {
    Scene& s = h.NewScene("Game");
    control = s.CreateNode("GameControl")->AddComponent<GameControl>();
    target = s.CreateNode("Foot");
    target->SetPosition({1, 4, 2});
    column = s.CreateNode("Column");
    column->SetPosition({0, 3, 0});
    follow = column->AddComponent<FollowTarget>();
    follow->Target = target;
    follow->Offset = offset;
    h.Start();
  }
};

TEST(FollowTargetTest, HoldsItsHeightAndFollowsInTheHorizontalPlane) {
  FollowScene f({0, 0, 1});
  f.h.Step();
  EXPECT_EQ(f.column->Position(), (Vec3{1, 3, 3}));
  f.target->SetPosition({-2, 9, 7});
  f.h.Step(3);
  // The depth is 7 + 1 = 8; the target's height of 9 has no effect on the 3.
  EXPECT_EQ(f.column->Position(), (Vec3{-2, 3, 8}));
}

TEST(FollowTargetTest, AVerticalOffsetAddsUpEveryFrame) {
  FollowScene f({0, 0.5f, 0});
  f.h.Step(4);
  // Each frame adds the offset to the height reached before, so four frames give 3 + 2 = 5.
  EXPECT_NEAR(f.column->Position().y, 3 + 4 * 0.5f, 1e-5f);
}

TEST(FollowTargetTest, StopsOnceTheAttemptIsLostOrWon) {
  struct Case {
    GameState state;
    bool follows;
  };
  for (Case c : {Case{GameState::GAMEING, true}, Case{GameState::GAME_END_ING, true},
                 Case{GameState::GAME_OVER, false}, Case{GameState::GAME_PASS, false}}) {
    SCOPED_TRACE(static_cast<int>(c.state));
    FollowScene f({0, 0, 0});
    f.h.Step();
    // The state set below has to be on the control that the shared instance names.
    ASSERT_EQ(GameControl::Inst.Get(), f.control);
    f.control->gameState = c.state;
    Vec3 before = f.column->Position();
    // Moved after the state is set, so a column that stopped must show its earlier place.
    f.target->SetPosition({5, 0, 6});
    f.h.Step(2);
    EXPECT_EQ(f.column->Position(), (c.follows ? Vec3{5, before.y, 6} : before));
  }
}

}  // namespace
