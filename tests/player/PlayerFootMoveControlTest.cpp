// The legs: the first touch, drags to the IK leg weight, the drift after a
// release, the collapse, and the model riding on the left column.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "flow/GameControl.h"
#include "game/BlockData.h"
#include "game/BlockList.h"
#include "platform/anim/BipedIK.h"
#include "platform/anim/Tweens.h"
#include "platform/core/Node.h"
#include "platform/widgets/Button.h"
#include "player/PlayerFootMoveControl.h"
#include "player/PlayerMover.h"
#include "support/Harness.h"
#include "ui/GameUI.h"

using namespace platform;
using stilts::BlockData;
using stilts::BlockList;
using stilts::GameControl;
using stilts::GameState;
using stilts::GameUI;
using stilts::PLAYER_MOVE_STATE;
using stilts::PlayerFootMoveControl;
using stilts::PlayerMover;
using stilts::test::Harness;

namespace {

// Both points assume a screen 540 wide and 960 high. A finger at 800 is 320 pixels from the
// centre, well outside the 200 by 100 button, so touches on that row reach the legs.
constexpr Vec2 kOnButton{270, 480};  // centre of the screen, where the control is
constexpr float kRow = 800;          // drags happen below it

// Builds the columns, the game control, the player with its model and IK, and the display, wired
// together before Start. Pass false to set values before Start; the test then starts the harness
// itself.
struct LegsScene {
  Harness h;
  PlayerMover* mover = nullptr;
  PlayerFootMoveControl* legs = nullptr;
  BipedIK* ik = nullptr;
  Node* model = nullptr;
  BlockList* left = nullptr;
  Node* tip = nullptr;
  Node* shop = nullptr;

  explicit LegsScene(bool start = true) {
    Scene& s = h.NewScene("Game");
    left = s.CreateNode("ColumnLeft")->AddComponent<BlockList>();
    auto* right = s.CreateNode("ColumnRight")->AddComponent<BlockList>();
    auto* control = s.CreateNode("GameControl")->AddComponent<GameControl>();
    control->BlockListLeft = left;
    control->BlockListRight = right;

    Node* player = s.CreateNode("Player");
    mover = player->AddComponent<PlayerMover>();
    mover->RunSpeed = 4;
    mover->time = 1;
    model = player->CreateChild("Model");
    model->SetLocalPosition({0.3f, 0, -0.2f});
    ik = model->AddComponent<BipedIK>();
    legs = player->AddComponent<PlayerFootMoveControl>();
    legs->footMoveBody = ik;
    legs->playerModel = model;

    Node* ui = s.CreateNode("UI");
    auto* gameUi = ui->AddComponent<GameUI>();
    tip = ui->CreateChild("Tip");
    gameUi->Tip = tip;
    shop = ui->CreateChild("btnShop");
    auto* pause = ui->CreateChild("Pause")->AddComponent<Button>();
    pause->size = {200, 100};
    if (start) {
      h.Start();
      h.Step();
    }
  }

  float Weight() const { return ik->rightFootEffector.positionWeight; }
  // The feet carry the full weight, the body three tenths of it, and the hands the full weight in
  // a different field. A weight of 0.6 must show as 0.6 on both feet, 0.18 on the body and 0.6 on
  // the hands.
  void ExpectWeights(float w) const {
    EXPECT_NEAR(ik->rightFootEffector.positionWeight, w, 1e-5f);
    EXPECT_NEAR(ik->leftFootEffector.positionWeight, w, 1e-5f);
    EXPECT_NEAR(ik->bodyEffector.positionWeight, w * 0.3f, 1e-5f);
    EXPECT_NEAR(ik->rightHandEffector.maintainRelativePositionWeight, w, 1e-5f);
    EXPECT_NEAR(ik->leftHandEffector.maintainRelativePositionWeight, w, 1e-5f);
  }
  // A press, one moving frame, a still frame (no drift), then the release.
  void Drag(Vec2 from, Vec2 by) {
    // The whole distance falls in a single frame, so it counts once. The second hold brings the
    // distance back to zero; without it the release would go on adding the last distance every
    // frame.
    h.PointerDown(from);
    h.PointerHold(from + by);
    h.PointerHold(from + by);
    h.PointerUp(from + by);
  }
};

// The weights are set before Start, so the zeros afterwards come from Start or the first frame.
// The 0.4 on the hand must survive both.
TEST(PlayerFootMoveControlTest, StartZeroesTheLegWeightsButNotTheHands) {
  LegsScene l(false);
  l.ik->rightFootEffector.positionWeight = 0.7f;
  l.ik->leftFootEffector.positionWeight = 0.7f;
  l.ik->bodyEffector.positionWeight = 0.7f;
  l.ik->leftHandEffector.maintainRelativePositionWeight = 0.4f;
  EXPECT_EQ(l.legs->gameState, GameState::NONE);
  l.h.Start();
  l.h.Step();
  EXPECT_EQ(PlayerFootMoveControl::inst.Get(), l.legs);
  EXPECT_EQ(l.legs->gameState, GameState::GAMEING);
  EXPECT_EQ(l.ik->rightFootEffector.positionWeight, 0);
  EXPECT_EQ(l.ik->leftFootEffector.positionWeight, 0);
  EXPECT_EQ(l.ik->bodyEffector.positionWeight, 0);
  EXPECT_EQ(l.ik->leftHandEffector.maintainRelativePositionWeight, 0.4f);
}

TEST(PlayerFootMoveControlTest, FirstTouchStartsTheRunnerAndIsThePressOfADrag) {
  LegsScene l;
  l.h.Step(20);
  EXPECT_EQ(l.mover->_stPlayer, PLAYER_MOVE_STATE::NONE) << "standing until the first touch";
  EXPECT_EQ(GameControl::Inst->gameState, GameState::GAMEING);
  Vec3 stood = l.mover->GetNode()->Position();
  EXPECT_EQ(l.mover->GetNode()->Position(), stood);

  l.h.PointerDown({100, kRow});
  EXPECT_EQ(l.mover->_stPlayer, PLAYER_MOVE_STATE::MOVING);
  EXPECT_FALSE(l.tip->ActiveSelf()) << "the display hid its start hint";
  EXPECT_FALSE(l.shop->ActiveSelf());
  // The press has no distance yet, so the weight is still 0. The 100 pixels of the next frame give
  // 0.1, at 0.001 a pixel.
  l.ExpectWeights(0);
  l.h.PointerHold({200, kRow});
  l.ExpectWeights(0.1f);  // measured from the first touch

  l.h.PointerUp({200, kRow});
  l.h.PointerDown({200, kRow});
  l.h.Step(5);
  EXPECT_EQ(l.mover->_stPlayer, PLAYER_MOVE_STATE::MOVING) << "later touches leave the runner";
  EXPECT_GT(l.mover->GetNode()->Position().z, stood.z);
}

// A touch that begins on the button doesn't use up the first touch: the next press, on the free
// row, still starts the runner.
TEST(PlayerFootMoveControlTest, FirstTouchOnAControlDoesNotStartTheRunner) {
  LegsScene l;
  l.h.PointerDown(kOnButton);
  l.h.PointerHold(kOnButton, 3);
  l.h.PointerUp(kOnButton);
  EXPECT_EQ(l.mover->_stPlayer, PLAYER_MOVE_STATE::NONE);
  EXPECT_TRUE(l.tip->ActiveSelf());
  l.h.PointerDown({100, kRow});
  EXPECT_EQ(l.mover->_stPlayer, PLAYER_MOVE_STATE::MOVING);
}

TEST(PlayerFootMoveControlTest, EachFrameOfDragMovesTheWeightBySignedDistance) {
  LegsScene l;
  struct Case {
    Vec2 by;
  };
  // Run in order: each starts from the weight the one before left.
  const Case cases[] = {{{100, 0}},  {{30, 40}},  {{0, -80}}, {{-60, 80}},
                        {{-500, 0}}, {{2000, 0}}, {{10, 0}},  {{-1, -1}}};
  // Traced at 0.001 a pixel: 0.1, then 0.15 from a length of 50, still 0.15 because x is 0, 0.05
  // after minus 100, then 0 and 1 at the clamps, still 1, and about 0.9986. The sign comes from x
  // alone, the size from the full length.
  float expect = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.by.x << "," << c.by.y);
    float d = std::sqrt(c.by.x * c.by.x + c.by.y * c.by.y);
    float sign = c.by.x > 0 ? 1.f : (c.by.x < 0 ? -1.f : 0.f);
    expect = std::clamp(expect + sign * d * l.legs->MoveSpeedButton, 0.f, 1.f);
    l.Drag({150, kRow}, c.by);
    l.ExpectWeights(expect);
  }
}

// In the page drags count in a 540-wide screen's pixels and sideways only: the
// same finger travel spreads the legs as far on every screen width and density.
TEST(PlayerFootMoveControlTest, WithAReferenceWidthOnlyHorizontalTravelCountsInItsUnits) {
  // The reference is set on Input, not on the scene, so it would outlast this test. The destructor
  // puts it back to 0, which the tests of plain pixel distance count on.
  struct Reference {
    ~Reference() { platform::Input::SetDragReference(0); }
  } reset;
  platform::Input::SetDragReference(540);
  struct Case {
    int screenWidth;
    Vec2 by;
    float weight;
  };
  const Case cases[] = {
      {540, {100, 0}, 0.1f},   {1080, {200, 0}, 0.1f},   {1620, {300, 0}, 0.1f},
      {780, {100, 0}, 0.069f}, {1080, {4, 100}, 0.002f},  // up and a little right: a little
      {1080, {0, -300}, 0.f},  {540, {-100, 100}, 0.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screenWidth << ": " << c.by.x << "," << c.by.y);
    LegsScene l;
    l.h.Rt().SetScreenSize(c.screenWidth, c.screenWidth * 16 / 9);
    l.Drag({150, kRow}, c.by);
    // For the 780 pixel screen, 100 * 540 / 780 is 69.2 units, a weight of 0.069. Checking the
    // formula against the table first makes a changed MoveSpeedButton show up here.
    const float w = std::clamp(
        c.by.x * 540.f / static_cast<float>(c.screenWidth) * l.legs->MoveSpeedButton, 0.f, 1.f);
    EXPECT_NEAR(w, c.weight, 0.001f);
    l.ExpectWeights(w);
  }
}

TEST(PlayerFootMoveControlTest, ReleasedWhileMovingTheWeightDriftsUntilHeldStill) {
  LegsScene l;
  l.h.PointerDown({100, kRow});
  l.h.PointerHold({120, kRow});  // +0.02 per frame
  l.h.PointerUp({120, kRow});
  l.ExpectWeights(0.04f);
  l.h.Step(5);
  l.ExpectWeights(0.14f);
  l.h.PointerDown({300, kRow});  // the press frame keeps the old distance
  l.ExpectWeights(0.16f);
  l.h.PointerHold({300, kRow});
  l.h.PointerUp({300, kRow});
  l.h.Step(10);
  l.ExpectWeights(0.16f);

  // From 0.16 the hold takes 0.05 and the release 0.05 more; two further frames reach the clamp at
  // 0.
  l.h.PointerDown({100, kRow});
  l.h.PointerHold({50, kRow});  // drifts down to 0 and stays there
  l.h.PointerUp({50, kRow});
  l.h.Step(10);
  l.ExpectWeights(0);
}

// Both endings are called during a live drift, so they have to stop a movement under way as well
// as ignore new drags.
TEST(PlayerFootMoveControlTest, TheEndStopsDragsDriftsAndHeightFollowing) {
  for (bool win : {false, true}) {
    SCOPED_TRACE(win);
    LegsScene l;
    l.h.PointerDown({100, kRow});
    l.h.PointerHold({110, kRow});
    l.h.PointerUp({110, kRow});  // drifting up
    float y = l.model->LocalPosition().y;
    if (win)
      l.legs->GamePass();
    else
      l.legs->GameOver();
    EXPECT_EQ(l.legs->gameState, win ? GameState::GAME_PASS : GameState::GAME_OVER);
    l.h.StepSeconds(1.2f);  // the runner's ramp and the running height tweens end
    float weight = l.Weight();
    y = l.model->LocalPosition().y;
    l.Drag({100, kRow}, {300, 0});
    l.h.Step(10);
    EXPECT_EQ(l.Weight(), weight);
    EXPECT_EQ(l.model->LocalPosition().y, y);
    EXPECT_EQ(Tweens::LiveCount(), 0u) << "no new height tween";
  }
}

TEST(PlayerFootMoveControlTest, ModelRidesHalfAUnitAboveTheLeftColumnsTop) {
  LegsScene l(false);
  l.h.Start();
  l.h.StepSeconds(0.5f);
  EXPECT_NEAR(l.model->LocalPosition().y, 0.5f, 0.01f) << "an empty column counts as 0";
  EXPECT_EQ(Tweens::LiveCount(), 0u) << "close enough: no more height tweens";

  Node* cube = l.h.Scene().CreateNode("Cube");
  // The column's top is the cube's y of 2, so the model should settle at 2.5 within the half
  // second that follows.
  cube->SetPosition({0, 2, 0});
  auto* data = cube->AddComponent<BlockData>();
  l.left->InitAddItem(data);
  l.h.StepSeconds(0.5f);
  Vec3 p = l.model->LocalPosition();
  EXPECT_NEAR(p.y, 2.5f, 0.01f);
  EXPECT_EQ(p.x, 0.3f) << "only the height changes";
  EXPECT_EQ(p.z, -0.2f);
}

TEST(PlayerFootMoveControlTest, CollapseTakesTheWeightToZeroUnlessADragTakesOver) {
  for (bool interrupt : {false, true}) {
    SCOPED_TRACE(interrupt);
    LegsScene l;
    l.Drag({100, kRow}, {600, 0});
    l.ExpectWeights(0.6f);
    l.legs->PlayerDie();
    // The collapse runs evenly from 0.6 to 0 in half a second, so 15 frames at 60 a second leave
    // 0.3. The tolerance of 0.02 is one frame's share.
    l.h.Step(15);  // a quarter second of the half-second collapse
    float reached = l.Weight();
    EXPECT_NEAR(reached, 0.3f, 0.02f);
    l.ExpectWeights(reached);
    if (interrupt) {
      l.h.PointerDown({100, kRow});
      reached = l.Weight();
      l.h.PointerHold({200, kRow});
      l.h.PointerHold({200, kRow});
      l.h.PointerUp({200, kRow});
      // Long enough for the collapse to finish had it gone on; the weight would then be 0 and not
      // the reached value plus 0.1.
      l.h.StepSeconds(0.5f);
      l.ExpectWeights(reached + 0.1f);  // from the weight reached, not from 0.6
    } else {
      l.h.StepSeconds(0.5f);
      l.ExpectWeights(0);
    }
  }
}

TEST(PlayerFootMoveControlTest, WheelMovesTheWeightByItsSpeedAndClamps) {
  LegsScene l;
  l.legs->MoveSpeedWheel = 0.1f;
  struct Case {
    float scroll;
  };
  float expect = 0;
  // At 0.1 for each unit of scroll: 0.2, 0.1, then 3 more clamped to 1, 5 less clamped to 0, and
  // no scroll leaves 0.
  for (Case c : {Case{2}, Case{-1}, Case{30}, Case{-50}, Case{0}}) {
    SCOPED_TRACE(c.scroll);
    // The scroll belongs to the next frame, so the step comes first and the control then reads
    // that frame's value.
    l.h.NextInput().wheel = {0, c.scroll};
    l.h.Step();
    l.legs->MouseWheelControl();  // content calls it in a frame with that scroll
    expect = std::clamp(expect + c.scroll * 0.1f, 0.f, 1.f);
    l.ExpectWeights(expect);
  }
}

}  // namespace
