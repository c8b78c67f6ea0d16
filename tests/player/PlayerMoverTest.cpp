// The runner: state machine, speed ramps, the W key, turns and its animations.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/anim/Animator.h"
#include "platform/anim/Tweens.h"
#include "platform/core/Node.h"
#include "platform/services/Input.h"
#include "player/PlayerMover.h"
#include "support/Harness.h"

using namespace platform;
using stilts::PLAYER_MOVE_STATE;
using stilts::PlayerMover;
using stilts::test::Harness;

namespace {

// At full speed the runner covers 6 * 0.05 = 0.3 units per frame, and the ramp adds 0.3 to the
// speed per frame; the expected values below are multiples of these.
constexpr float kSpeed = 6;
constexpr float kRamp = 1;
constexpr float kDt = 0.05f;  // 20 frames per ramp second: whole-frame checkpoints

struct RunnerScene {
  Harness h;
  Node* node = nullptr;
  PlayerMover* mover = nullptr;
  explicit RunnerScene(Vec3 euler = {}) {
    Scene& s = h.NewScene("Game");
    node = s.CreateNode("Player");
    node->SetEulerAngles(euler);
    mover = node->AddComponent<PlayerMover>();
    mover->RunSpeed = kSpeed;
    mover->time = kRamp;
    h.Start();
    h.Step(1, kDt);
  }
  void Step(int frames) { h.Step(frames, kDt); }
  // Queues the key for one frame and runs that frame. The ramp already advances in it, so a test
  // that then steps 9 frames is 10 frames into the ramp.
  void PressW() {
    h.NextInput().keyDown[static_cast<size_t>(Key::W)] = true;
    h.Step(1, kDt);
  }
};

TEST(PlayerMoverTest, InstanceSlotIsFilledAtCreationAndTheRunnerWaits) {
  RunnerScene r;
  EXPECT_EQ(PlayerMover::inst.Get(), r.mover);
  Vec3 start = r.node->Position();
  r.Step(40);
  EXPECT_EQ(r.mover->_stPlayer, PLAYER_MOVE_STATE::NONE);
  EXPECT_EQ(r.node->Position(), start) << "no motion before the first touch";
  // The configured speed stays in the field while the runner waits; it is the state that holds him
  // still, not a speed of 0.
  EXPECT_EQ(r.mover->RunSpeed, kSpeed);
}

TEST(PlayerMoverTest, WKeyRampsTheSpeedLinearlyAlongTheForwardAxis) {
  RunnerScene r({0, 90, 0});  // forward is +x
  r.PressW();
  ASSERT_EQ(r.mover->_stPlayer, PLAYER_MOVE_STATE::MOVING);
  // One ramp frame has passed; check the climb at whole frames.
  for (int frame = 1; frame < 20; ++frame) {
    EXPECT_NEAR(r.mover->RunSpeed, kSpeed * frame * kDt / kRamp, 1e-3f) << frame;
    r.Step(1);
  }
  // The loop leaves the ramp at its 20th frame. This extra one goes past the end, so that rounding
  // in the sum of the 0.05 steps cannot leave the speed just short of the exact value compared
  // next.
  r.Step(1);
  EXPECT_EQ(r.mover->RunSpeed, kSpeed) << "the ramp ends on the configured speed";
  Vec3 before = r.node->Position();
  r.Step(10);
  Vec3 moved = r.node->Position() - before;
  EXPECT_NEAR(moved.x, kSpeed * 10 * kDt, 1e-3f);
  EXPECT_NEAR(moved.z, 0, 1e-4f);
  EXPECT_NEAR(moved.y, 0, 1e-4f);
}

// Each switch starts its own ramp from 0 to the speed held at that moment and leaves earlier ramps
// running on the same field. The second press comes at speed 3, so its ramp ends on 3, ten frames
// after the first one ended on 6.
TEST(PlayerMoverTest, SecondPressDuringTheRampStopsAndItsRampLandsLast) {
  RunnerScene r;
  r.PressW();
  r.Step(9);  // half of the first ramp
  float reached = r.mover->RunSpeed;
  ASSERT_GT(reached, 0);
  ASSERT_LT(reached, kSpeed);
  r.PressW();
  EXPECT_EQ(r.mover->_stPlayer, PLAYER_MOVE_STATE::IDLE);
  Vec3 stopped = r.node->Position();
  r.Step(30);  // the first ramp ends first, the second one after it
  EXPECT_EQ(r.node->Position(), stopped) << "IDLE does not move";
  EXPECT_EQ(r.mover->RunSpeed, reached) << "the ramp that ends last leaves its end value";

  r.PressW();
  EXPECT_EQ(r.mover->_stPlayer, PLAYER_MOVE_STATE::MOVING);
  // With the press frame this is 10 frames, half of a ramp to 3, so 1.5 is expected rather than
  // the 3 of a ramp to the configured speed.
  r.Step(9);
  EXPECT_NEAR(r.mover->RunSpeed, reached * 10 * kDt / kRamp, 1e-3f)
      << "the third ramp climbs from 0 to the speed held when it started";
  EXPECT_GT(r.node->Position().z, stopped.z);
}

TEST(PlayerMoverTest, AfterGameOverNothingMovesAndWIsIgnored) {
  RunnerScene r;
  r.PressW();
  r.Step(3);
  // Four ramp frames have passed and the speed is 1.2. If the W press below started another ramp,
  // that one would end last and leave 1.2, so the exact configured speed at the end shows that it
  // did not.
  r.mover->GameOver();
  Vec3 at = r.node->Position();
  r.PressW();
  r.Step(30);  // the ramp still runs to its end
  EXPECT_EQ(r.mover->_stPlayer, PLAYER_MOVE_STATE::OVER);
  EXPECT_EQ(r.node->Position(), at);
  EXPECT_EQ(r.mover->RunSpeed, kSpeed);
}

// SwitchRunState toggles between running and standing but leaves AUTO and OVER as they are, while
// the other entry points set their state directly, even out of OVER.
TEST(PlayerMoverTest, StateChangesOfTheSwitchAndTheEntryPoints) {
  using S = PLAYER_MOVE_STATE;
  struct Case {
    S from;
    void (PlayerMover::*op)();
    S to;
  };
  const Case cases[] = {
      {S::NONE, &PlayerMover::SwitchRunState, S::MOVING},
      {S::IDLE, &PlayerMover::SwitchRunState, S::MOVING},
      {S::MOVING, &PlayerMover::SwitchRunState, S::IDLE},
      {S::AUTO, &PlayerMover::SwitchRunState, S::AUTO},
      {S::OVER, &PlayerMover::SwitchRunState, S::OVER},
      {S::MOVING, &PlayerMover::OnMove2End, S::OVER},
      {S::OVER, &PlayerMover::AutoMove, S::AUTO},
      {S::OVER, &PlayerMover::Rollover, S::IDLE},
      {S::NONE, &PlayerMover::GameOver, S::OVER},
  };
  RunnerScene r;
  for (const Case& c : cases) {
    r.mover->_stPlayer = c.from;
    // One runner serves all the cases and no frame runs between them, so the ramps pile up. Only
    // the difference from the count before the call means anything.
    size_t tweens = Tweens::LiveCount();
    (r.mover->*c.op)();
    EXPECT_EQ(r.mover->_stPlayer, c.to) << static_cast<int>(c.from);
    if (c.op == &PlayerMover::SwitchRunState) {
      EXPECT_EQ(Tweens::LiveCount(), tweens + 1) << "every switch starts a ramp";
    }
  }
}

TEST(PlayerMoverTest, TurnCarriesTheRunnerAlongTheCurveThenItRunsOnTheNewHeading) {
  RunnerScene r;
  r.PressW();
  r.Step(20);  // full speed
  Vec3 start = r.node->Position();
  Vec3 target = start + Vec3{0, 0, 6};
  Vec3 control = start + Vec3{0, 0, 2};  // on the line: a straight carry
  // The heading turns towards +x while the path stays on the line along z. If normal running were
  // still applied during the turn, x would move away from its start and the check in the loop
  // would fail.
  r.mover->PlayerRotateY({0, 90, 0}, target, control);
  EXPECT_TRUE(r.mover->IsRotating());
  float lastZ = start.z;
  for (int i = 0; i < 28; ++i) {  // 1.4 s of the 1.5 s turn
    r.Step(1);
    Vec3 p = r.node->Position();
    EXPECT_NEAR(p.x, start.x, 1e-4f) << "the path, not the heading, moves it";
    EXPECT_GE(p.z, lastZ);
    lastZ = p.z;
    EXPECT_TRUE(r.mover->IsRotating());
  }
  // Rounding may end the turn a frame early or late, so up to four more frames are allowed. The
  // loop has to stop as soon as the turn is over, because one more frame would run 0.3 units past
  // the target that is compared next.
  for (int i = 0; i < 4 && r.mover->IsRotating(); ++i) r.Step(1);
  ASSERT_FALSE(r.mover->IsRotating());
  EXPECT_NEAR(Vec3::Distance(r.node->Position(), target), 0, 1e-4f);
  Vec3 fwd = r.node->Forward();
  EXPECT_NEAR(fwd.x, 1, 1e-4f);
  r.Step(10);
  Vec3 moved = r.node->Position() - target;
  // Ten frames at 6 give 3 units along the new heading, so the turn has left the running speed
  // unchanged.
  EXPECT_NEAR(moved.x, kSpeed * 10 * kDt, 1e-3f);
  EXPECT_NEAR(moved.z, 0, 1e-3f);
}

TEST(PlayerMoverTest, JumpAndDownPlayTheirStates) {
  Harness h;
  Scene& s = h.NewScene("Game");
  Node* n = s.CreateNode("Player");
  auto* anim = n->CreateChild("Model")->AddComponent<Animator>();
  for (const char* name : {"Idle", "Jump", "Down"}) {
    AnimState st;
    st.name = name;
    anim->states.push_back(st);
  }
  auto* mover = n->AddComponent<PlayerMover>();
  mover->anmPlayer = anim;
  h.Start();
  h.Step();
  mover->PlayJumpAnim();
  EXPECT_EQ(anim->CurrentState(), "Jump");
  mover->PlayDownAnim();
  // The second call comes while Down is already the current state and must still count as a play,
  // hence one Jump and two Downs.
  mover->PlayDownAnim();
  EXPECT_EQ(anim->PlayCount("Jump"), 1);
  EXPECT_EQ(anim->PlayCount("Down"), 2);
}

}  // namespace
