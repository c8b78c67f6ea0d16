// The camera rig's follower: starts in place, eases after the character's
// height and heading, never trails the height by more than its limit, and
// turns the short way round.
#include <gtest/gtest.h>

#include <cmath>

#include "game/CameraFollow.h"
#include "platform/core/Node.h"
#include "support/Harness.h"

using namespace platform;
using stilts::CameraFollow;
using stilts::test::Harness;

namespace {

float Yaw(const Node* n) {
  Vec3 f = n->Forward();
  return std::atan2(f.x, f.z) * kRad2Deg;
}

struct RigScene {
  Harness h;
  Node* player = nullptr;
  Node* model = nullptr;
  Node* rig = nullptr;
  CameraFollow* follow = nullptr;
  explicit RigScene(float maxLag = 1) {
    Scene& s = h.NewScene("Game");
    player = s.CreateNode("Player");
    player->SetRotation(Quat::Euler(0, 30, 0));
    model = s.CreateNode("Model", player);
    model->SetLocalPosition({0, 0.5f, 0});
    rig = s.CreateNode("Rig", player);
    follow = rig->AddComponent<CameraFollow>();
    follow->Target = model;
    follow->MaxLag = maxLag;
    h.Start();
    h.Step();  // the follower starts with the first frame
  }
};

TEST(CameraFollowTest, StartsWhereTheCharacterIsWithoutEasingIn) {
  RigScene f;
  EXPECT_FLOAT_EQ(f.rig->LocalPosition().y, 0);
  EXPECT_NEAR(Yaw(f.rig), 30, 1e-3f);
}

TEST(CameraFollowTest, EasesAfterTheHeightAndSettlesOnIt) {
  RigScene f(100);  // no lag limit: the pure ease
  f.model->SetLocalPosition({0, 2.5f, 0});
  f.h.Step();
  const float first = f.rig->LocalPosition().y;
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 0.5f);  // no jump in one frame
  float last = first;
  for (int i = 0; i < 30; ++i) {
    f.h.Step();
    EXPECT_GE(f.rig->LocalPosition().y, last - 1e-5f);  // never turns back
    last = f.rig->LocalPosition().y;
  }
  f.h.StepSeconds(3);
  EXPECT_NEAR(f.rig->LocalPosition().y, 2.0f, 1e-3f);
}

TEST(CameraFollowTest, NeverTrailsTheHeightByMoreThanTheLimit) {
  for (float rise : {12.0f, -12.0f}) {
    SCOPED_TRACE(rise);
    RigScene f(1);
    for (int i = 1; i <= 20; ++i) {
      f.model->SetLocalPosition({0, 0.5f + rise * static_cast<float>(i) / 20, 0});
      f.h.Step();
      const float goal = rise * static_cast<float>(i) / 20;
      EXPECT_LE(std::fabs(f.rig->LocalPosition().y - goal), 1 + 1e-4f) << "frame " << i;
    }
  }
}

TEST(CameraFollowTest, TurnsTheShortWayRound) {
  RigScene f;
  f.player->SetRotation(Quat::Euler(0, -40, 0));  // 70 degrees back across 0, not 290 forward
  float previous = 30;
  for (int i = 0; i < 120; ++i) {
    f.h.Step();
    const float yaw = Yaw(f.rig);
    EXPECT_LE(yaw, previous + 1e-3f);
    EXPECT_GE(yaw, -40 - 1e-3f);
    previous = yaw;
  }
  EXPECT_NEAR(Yaw(f.rig), -40, 0.05f);
}

}  // namespace
