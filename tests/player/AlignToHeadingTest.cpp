// The heading follower: its node turns with the target's heading, and in every
// phase of a frame in which it turns the node, the node is marked moved for the
// physics step, also when the turn is the same as before and someone else
// moves the node or a parent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "game/FollowTarget.h"
#include "platform/core/Node.h"
#include "platform/core/PlacementWatch.h"
#include "platform/services/Time.h"
#include "player/AlignToHeading.h"
#include "support/Harness.h"

using namespace platform;
using stilts::AlignToHeading;
using stilts::FollowTarget;
using stilts::test::Harness;

namespace {

// When the watched node was marked moved: frame, fixed step, inside a fixed step.
struct MarkLog final : PlacementWatch {
  struct Mark {
    int64_t frame, step;
    bool fixed;
  };
  std::vector<Mark> marks;
  void PlacementChanged(Node&) override {
    marks.push_back({Time::FrameCount(), Time::FixedStepCount(), Time::InFixedStep()});
  }
  bool Has(int64_t frame, int64_t step, bool fixed) const {
    for (const Mark& m : marks)
      if (m.frame == frame && m.fixed == fixed && (!fixed || m.step == step)) return true;
    return false;
  }
};

enum class Mover { None, OnNode, OnParent };

struct Case {
  const char* name;
  Mover mover;
};

TEST(AlignToHeadingTest, EveryPhaseThatTurnsTheNodeLeavesItMarkedMoved) {
  for (const Case& c : {Case{"alone", Mover::None}, Case{"followed", Mover::OnNode},
                        Case{"under a followed parent", Mover::OnParent}}) {
    SCOPED_TRACE(c.name);
    Harness h;
    Scene& s = h.NewScene("Game");
    Node* player = s.CreateNode("Player");
    player->SetEulerAngles({0, 30, 0});
    Node* column = s.CreateNode("Column");
    Node* node = c.mover == Mover::OnParent ? column->CreateChild("Picker") : column;
    if (c.mover != Mover::None) {
      auto* follow = column->AddComponent<FollowTarget>();
      follow->Target = player;
      column->AddComponent<AlignToHeading>()->Target = player;
    }
    if (node != column || c.mover == Mover::None)
      node->AddComponent<AlignToHeading>()->Target = player;
    MarkLog log;
    node->AddPlacementWatch(&log);
    h.Start();

    for (int frame = 0; frame < 8; ++frame) {
      if (frame == 4) player->SetEulerAngles({0, 75, 0});  // a bend
      // Half a fixed step more than one: some frames run two steps.
      player->SetPosition(player->Position() + player->Forward() * 0.1f);
      const int64_t f = Time::FrameCount(), before = Time::FixedStepCount();
      log.marks.clear();
      h.Step(1, 0.03f);
      for (int64_t step = before + 1; step <= Time::FixedStepCount(); ++step)
        EXPECT_TRUE(log.Has(f, step, true)) << "frame " << f << " step " << step;
      EXPECT_TRUE(log.Has(f, 0, false)) << "frame " << f;

      const Vec3 want = player->Forward(), got = node->Forward();
      EXPECT_NEAR(got.x, want.x, 1e-5f);
      EXPECT_NEAR(got.y, 0, 1e-5f);
      EXPECT_NEAR(got.z, want.z, 1e-5f);
    }
    node->RemovePlacementWatch(&log);
  }
}

}  // namespace
