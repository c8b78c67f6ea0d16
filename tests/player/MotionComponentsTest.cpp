// Scene files can set every field of the runner, the turns, the legs, the
// camera with its zoom steps and the follower.
#include <gtest/gtest.h>

#include "game/FollowTarget.h"
#include "game/GameCamera.h"
#include "platform/anim/Animator.h"
#include "platform/anim/BipedIK.h"
#include "platform/core/Node.h"
#include "player/PlayerFootMoveControl.h"
#include "player/PlayerMover.h"
#include "player/TurningMoniter.h"
#include "support/Harness.h"

using namespace platform;
using namespace stilts;
using stilts::test::Harness;

namespace {

// Loads a scene from text and compares the component fields with what the text says. The values
// cover numbers, vectors, enums, a list of structs, and references written as node paths. Fields
// are read straight after loading, without a Start or Step, so no frame can have changed them.
// When a field is added to the text, a matching check belongs in the test below.
const char* kScene = R"({"nodes": [
  {"name": "Player", "components": [
     {"type": "PlayerMover", "RunSpeed": 7.5, "time": 0.8, "anmPlayer": "Player/Model", "_stPlayer": "IDLE"},
     {"type": "PlayerFootMoveControl", "footMoveBody": "Player/Model", "playerModel": "Player/Model",
      "MoveSpeedWheel": 0.2, "MoveSpeedButton": 0.004, "gameState": 3}],
   "children": [{"name": "Model", "components": [{"type": "Animator"}, {"type": "BipedIK"}]}]},
  {"name": "Turn", "components": [
     {"type": "TurningMoniter", "playerRotate": [0, 90, 0], "targetPos": "Turn/End", "controlPoint": "Turn/Mid"}],
   "children": [{"name": "End"}, {"name": "Mid"}]},
  {"name": "Column", "components": [{"type": "FollowTarget", "Target": "Player", "Offset": [0, 0, 1]}]},
  {"name": "Camera", "components": [
     {"type": "GameCamera", "Player": "Player", "PositionOffset": [0, 5, -6], "RotationOffset": [30, 0, 0],
      "FieldOfViewOffset": 55, "PositionZoom": [0, 1, 0], "RotationZoom": [1, 2, 3], "FieldOfViewZoom": 4,
      "GameWinAnim": "Player/Model", "GameWinAnim2": "Player/Model",
      "Zooms": [{"Range": [0, 2], "Position": [0, 0, -1], "EulerAngles": [5, 0, 0], "FieldOfView": 2},
                {"Range": [2, 5], "Position": [0, 1, -2], "EulerAngles": [10, 0, 0], "FieldOfView": 6}]}]}
]})";

TEST(MotionComponentsTest, SceneFileSetsEveryField) {
  Harness h;
  Scene& s = h.SceneFromText(kScene, "Game");
  // This node carries both an Animator and a BipedIK, and the text names it by one path for fields
  // of different types.
  Node* model = s.Find("Player/Model");
  auto* mover = s.Find("Player")->GetComponent<PlayerMover>();
  // An assertion rather than an expectation, so the test stops here instead of reading fields
  // through a null pointer.
  ASSERT_NE(mover, nullptr);
  EXPECT_EQ(mover->RunSpeed, 7.5f);
  EXPECT_EQ(mover->time, 0.8f);
  // The text holds only the path Player/Model. The field's type decides what it becomes: an
  // Animator here, a BipedIK for footMoveBody, and the node itself for playerModel.
  EXPECT_EQ(mover->anmPlayer.Get(), model->GetComponent<Animator>());
  // This enum is written by name in the text, while gameState below is written as the number 3, so
  // both forms are covered.
  EXPECT_EQ(mover->_stPlayer, PLAYER_MOVE_STATE::IDLE);

  auto* legs = s.Find("Player")->GetComponent<PlayerFootMoveControl>();
  ASSERT_NE(legs, nullptr);
  EXPECT_EQ(legs->footMoveBody.Get(), model->GetComponent<BipedIK>());
  EXPECT_EQ(legs->playerModel.Get(), model);
  // Exact equality: the decimal in the text must end up as the same float as the literal.
  EXPECT_EQ(legs->MoveSpeedWheel, 0.2f);
  EXPECT_EQ(legs->MoveSpeedButton, 0.004f);
  EXPECT_EQ(legs->gameState, GameState::GAME_END_ING);

  auto* turn = s.Find("Turn")->GetComponent<TurningMoniter>();
  ASSERT_NE(turn, nullptr);
  EXPECT_EQ(turn->playerRotate, (Vec3{0, 90, 0}));
  // The text mentions Turn/End in the component before the children that define it, so a reference
  // has to resolve even when its node comes later.
  EXPECT_EQ(turn->targetPos.Get(), s.Find("Turn/End"));
  EXPECT_EQ(turn->controlPoint.Get(), s.Find("Turn/Mid"));

  auto* follow = s.Find("Column")->GetComponent<FollowTarget>();
  ASSERT_NE(follow, nullptr);
  EXPECT_EQ(follow->Target.Get(), s.Find("Player"));
  EXPECT_EQ(follow->Offset, (Vec3{0, 0, 1}));

  auto* cam = s.Find("Camera")->GetComponent<GameCamera>();
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->Player.Get(), s.Find("Player"));
  EXPECT_EQ(cam->PositionOffset, (Vec3{0, 5, -6}));
  EXPECT_EQ(cam->RotationOffset, (Vec3{30, 0, 0}));
  EXPECT_EQ(cam->FieldOfViewOffset, 55);
  EXPECT_EQ(cam->PositionZoom, (Vec3{0, 1, 0}));
  EXPECT_EQ(cam->RotationZoom, (Vec3{1, 2, 3}));
  EXPECT_EQ(cam->FieldOfViewZoom, 4);
  // Both fields name the same path and must share one Animator.
  EXPECT_EQ(cam->GameWinAnim.Get(), model->GetComponent<Animator>());
  EXPECT_EQ(cam->GameWinAnim2.Get(), model->GetComponent<Animator>());
  // The size has to be certain before the second element is indexed below.
  ASSERT_EQ(cam->Zooms.size(), 2u);
  // The second entry is the one compared, which shows that later list elements get their own
  // values and not those of the first.
  EXPECT_EQ(cam->Zooms[1].Range, (Vec2{2, 5}));
  EXPECT_EQ(cam->Zooms[1].Position, (Vec3{0, 1, -2}));
  EXPECT_EQ(cam->Zooms[1].EulerAngles, (Vec3{10, 0, 0}));
  EXPECT_EQ(cam->Zooms[1].FieldOfView, 6);
}

}  // namespace
