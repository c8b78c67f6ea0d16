// The level flow: its start, the finish-step count, the win, the loss, the
// ragdoll's death impulses and the Q key.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "flow/GameControl.h"
#include "flow/LevelFixture.h"
#include "platform/core/Runtime.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RagdollController.h"
#include "platform/physics/Rigidbody.h"
#include "platform/services/Log.h"

using namespace platform;
using stilts::BlockData;
using stilts::ColorTags;
using stilts::GameControl;
using stilts::GameState;
using stilts::PLAYER_MOVE_STATE;
using stilts::Tags;
using stilts::test::LevelFixture;
using stilts::test::LevelOptions;

namespace {

// Plays the level flow on a LevelFixture by calling GameControl directly, so no finish step or
// obstacle has to be reached. Each test builds its own fixture, sets fields before Start where the
// start should read them, and then triggers an ending, a pass, a loss, a key or a touch. The
// outcome is read from the parts GameControl drives: the columns, runner, legs, ragdoll, camera
// and display, plus the log.
constexpr float kEps = 1e-3f;

// True only if every cube in both columns is kinematic, so a false result means that at least one
// still moves freely. Empty columns also give true.
bool ColumnsKinematic(LevelFixture& f) {
  for (auto* list : {f.left, f.right})
    for (BlockData* b : list->Items())
      if (!b->GetNode()->GetComponent<Rigidbody>()->IsKinematic()) return false;
  return true;
}

TEST(GameControlTest, AttemptIsPlayingFromTheFirstFrameWithOneCubePerColumn) {
  LevelFixture f;
  // Only the first entry of each array is used.
  BlockData* spare = f.Cube(nullptr, "Spare", {3, 0, 0}, Tags::None, ColorTags::Yellow);
  // Becomes the second entry, after the fixture's own first cube. It has to be added before Start,
  // where the columns get their cubes.
  f.control->initItemLeft.push_back(Ref(spare));
  // A leftover count, which the start has to bring back to 0.
  f.control->GameWinCount = 9;
  f.Start();
  EXPECT_EQ(GameControl::Inst.Get(), f.control);
  EXPECT_EQ(f.control->gameState, GameState::GAMEING);
  EXPECT_EQ(f.control->GameWinCount, 0);
  ASSERT_EQ(f.left->GetCubeNum(), 1);
  ASSERT_EQ(f.right->GetCubeNum(), 1);
  EXPECT_EQ(f.left->Items()[0], f.initL);
  EXPECT_EQ(f.right->Items()[0], f.initR);
  EXPECT_EQ(f.mover->_stPlayer, PLAYER_MOVE_STATE::NONE) << "standing until the first touch";
}

TEST(GameControlTest, FinishStepsAreCountedAndTheFirstFreezesTheColumns) {
  LevelFixture f;
  f.Start();
  // The fixture makes the first cubes non-kinematic, so the freeze seen below comes from
  // GameEnding.
  EXPECT_FALSE(ColumnsKinematic(f));
  for (int i = 1; i <= 5; ++i) {
    f.control->GameEnding();
    EXPECT_EQ(f.control->GameWinCount, i);
    EXPECT_EQ(f.control->gameState, GameState::GAME_END_ING);
    EXPECT_TRUE(ColumnsKinematic(f));
  }
  Log::Clear();
  f.control->GamePass();
  EXPECT_TRUE(Log::Contains("GamePass"));
  // The 5 is the number of GameEnding calls made above.
  EXPECT_TRUE(Log::Contains("GameWin  5"));
  EXPECT_EQ(f.control->gameState, GameState::GAME_PASS);
  EXPECT_EQ(f.mover->_stPlayer, PLAYER_MOVE_STATE::OVER);
  EXPECT_EQ(f.legs->gameState, GameState::GAME_PASS);
  // The fixture builds this animator disabled, so GamePass must have switched it on.
  EXPECT_TRUE(f.cameraAnim->Enabled()) << "the camera's win animation";
  EXPECT_EQ(f.ui->EndState, 1);

  // The win's effects run once: the entry line is logged a second time, but the "GameWin" line is
  // not.
  f.control->GamePass();
  EXPECT_EQ(Log::Count("GamePass"), 2) << "logged again, nothing else";
  EXPECT_EQ(Log::Count("GameWin  5"), 1);
  EXPECT_EQ(f.control->gameState, GameState::GAME_PASS);
}

TEST(GameControlTest, LossDuringTheEndingKeepsTheCountAndLetsTheRagdollGo) {
  LevelFixture f;
  f.Start();
  f.control->GameEnding();
  f.control->GameEnding();
  Log::Clear();
  f.control->GameOver();
  EXPECT_TRUE(Log::Contains("GameOver"));
  EXPECT_EQ(f.control->gameState, GameState::GAME_OVER);
  EXPECT_EQ(f.control->GameWinCount, 2);
  EXPECT_EQ(f.mover->_stPlayer, PLAYER_MOVE_STATE::OVER);
  EXPECT_EQ(f.legs->gameState, GameState::GAME_OVER);
  EXPECT_FALSE(f.footL->GetComponent<BoxCollider>()->Enabled());
  EXPECT_FALSE(f.footR->GetComponent<BoxCollider>()->Enabled());
  // The fixture sets 1, so the shorter blend is GameOver's doing.
  EXPECT_FLOAT_EQ(f.ragdoll->blendTime, 0.1f);
  EXPECT_EQ(f.ragdoll->GetMode(), RagdollController::Mode::Active);
  EXPECT_EQ(f.ragdoll->GetState(), RagdollController::State::Dead);
  EXPECT_EQ(f.ui->EndState, 0);

  f.control->GameOver();
  EXPECT_EQ(Log::Count("GameOver"), 2);
  EXPECT_EQ(f.ui->EndState, 0);
}

// One impulse falls on each of the first delayTime frames. With 3, the forward speed is 4, 8, 12
// and then stays 12 on frames 4 and 5, while the upward speed goes 2, 4, 6. Zero and negative
// values give none.
TEST(GameControlTest, DeathImpulsesFallOnTheFirstDelayTimeFrames) {
  for (int delay : {-1, 0, 1, 3}) {
    SCOPED_TRACE(delay);
    LevelOptions o;
    o.delayTime = delay;
    LevelFixture f(o);
    // With this turn, a push along the world's z axis would show up in v.z, which is expected to
    // stay near 0.
    f.player->SetEulerAngles({0, 90, 0});  // forward is +x: the axes are read from the player
    // Falls from the same moment as the ragdoll, with no impulses: what gravity alone gives.
    Node* drop = f.scene->CreateNode("Drop");
    // Far to the side of the road and high up, so nothing stops the fall during the five frames
    // measured.
    drop->SetPosition({50, 20, 0});
    auto* dropBody = drop->AddComponent<Rigidbody>();
    dropBody->SetIsKinematic(true);
    drop->AddComponent<BoxCollider>()->size = {0.3f, 0.3f, 0.3f};
    f.control->DeadForceFow = 4;
    f.control->DeadForceUp = 2;
    f.Start();
    f.h.Step(2);

    f.control->GameOver();
    // Released before the same step as the ragdoll. Gravity then adds equally to both bodies, and
    // subtracting the velocities leaves only the impulses.
    dropBody->SetIsKinematic(false);
    auto* rb = f.body->GetComponent<Rigidbody>();
    int expected = delay > 0 ? delay : 0;
    for (int frame = 1; frame <= 5; ++frame) {
      f.h.Step();
      // The impulses given so far: they grow with the frame number and stop at the expected total.
      int given = frame < expected ? frame : expected;
      Vec3 v = rb->Velocity() - dropBody->Velocity();
      EXPECT_NEAR(v.x, 4.0f * static_cast<float>(given), 0.05f) << "frame " << frame;
      EXPECT_NEAR(v.y, 2.0f * static_cast<float>(given), 0.05f) << "frame " << frame;
      EXPECT_NEAR(v.z, 0.0f, 0.05f);
    }
  }
}

TEST(GameControlTest, QLoadsTheFifthSceneInAnyState) {
  const std::function<void(LevelFixture&)> states[] = {
      [](LevelFixture&) {},
      [](LevelFixture& f) { f.control->GameOver(); },
      [](LevelFixture& f) { f.control->GamePass(); },
  };
  for (size_t i = 0; i < std::size(states); ++i) {
    SCOPED_TRACE(i);
    LevelFixture f;
    // Q goes by position in this list, so "Debug" has to stay fifth, at index 4.
    f.h.Rt().SetBuildList({"Game", "Shop", "GameMission", "Other", "Debug"});
    f.h.Rt().RegisterSceneBuilder("Debug", [](Scene& s) { s.CreateNode("DebugRoot"); });
    f.Start();
    // Applied after Start, because the start sets the state to playing.
    states[i](f);
    f.h.PressKey(Key::Q);
    ASSERT_NE(f.h.Rt().ActiveScene(), nullptr);
    // Read through the runtime, since f.scene still points to the scene the fixture built.
    EXPECT_EQ(f.h.Rt().ActiveScene()->Name(), "Debug");
  }
}

TEST(GameControlTest, ATouchStartsTheRunnerWhileTheStateStaysPlaying) {
  LevelFixture f;
  f.Start();
  Vec3 start = f.player->Position();
  f.h.Step(30);
  // Compared exactly: before the touch the runner must not creep at all during the 30 frames.
  EXPECT_EQ(f.player->Position(), start);
  f.Touch();
  f.h.StepSeconds(0.5f);
  EXPECT_EQ(f.mover->_stPlayer, PLAYER_MOVE_STATE::MOVING);
  EXPECT_GT(f.player->Position().z, start.z + kEps);
  // Standing and running are told apart by the mover's _stPlayer; gameState is GAMEING in both.
  EXPECT_EQ(f.control->gameState, GameState::GAMEING);
}

}  // namespace
