// Tween semantics the game relies on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/anim/Tweens.h"
#include "platform/core/Node.h"
#include "platform/services/Time.h"
#include "support/Harness.h"

using namespace platform;
using stilts::test::Harness;

namespace {

TEST(TweensTest, EasesMatchTheirCurves) {
  struct Case {
    Ease ease;
    float t, expect;
  };
  // OutQuad is 1 - (1 - t)^2, so 0.5 gives 0.75; InOutSine is (1 - cos(pi t)) / 2, so 0.25 gives
  // (1 - 0.7071) / 2 = 0.1464.
  for (Case c : {Case{Ease::Linear, 0.25f, 0.25f}, Case{Ease::OutQuad, 0.5f, 0.75f},
                 Case{Ease::InOutSine, 0.5f, 0.5f}, Case{Ease::InOutSine, 0.25f, 0.1464466f},
                 Case{Ease::OutQuad, 1.0f, 1.0f}, Case{Ease::InOutSine, 0.0f, 0.0f}})
    EXPECT_NEAR(Evaluate(c.ease, c.t), c.expect, 1e-5f);
}

TEST(TweensTest, FloatTweenReachesEndAndRunsCompletionOnce) {
  Harness h;
  h.NewScene();
  h.Start();
  float v = 0;
  int done = 0;
  Tween t = Tweens::FromTo(0, 10, 1.0f, [&](float x) { v = x; });
  t.SetEase(Ease::Linear).OnComplete([&] { ++done; });
  h.Step(30);
  // Thirty default steps are about half a second; the tolerance of 0.2 leaves room for one frame,
  // worth 10 / 60 = 0.17.
  EXPECT_NEAR(v, 5.0f, 0.2f);
  EXPECT_TRUE(t.IsPlaying());
  h.Step(40);
  // Some ten frames past the end: the last write is the end value itself, so exact equality holds,
  // and the extra steps do not complete it again.
  EXPECT_EQ(v, 10.0f);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(t.IsPlaying());
}

// Frame times summed in single precision fall short of the duration: a 1.5 s
// tween at 60 frames a second must end on frame 90, its completion with it,
// whatever the duration or frame rate.
TEST(TweensTest, ATweenEndsOnTheFrameItsDurationIsReached) {
  struct Case {
    float duration;
    int fps;
    int lastFrame;
  };
  for (Case c : {Case{1.5f, 60, 90}, Case{0.6f, 60, 36}, Case{1.0f, 60, 60}, Case{0.3f, 30, 9},
                 Case{10.0f, 60, 600}, Case{1.5f, 144, 216},
                 // The fixed step, 0.02 s, as frames: its sums fall short in single precision.
                 Case{1.5f, 50, 75}, Case{1.0f, 50, 50}, Case{0.3f, 50, 15}, Case{0.06f, 50, 3},
                 Case{7.0f, 50, 350}}) {
    SCOPED_TRACE(std::to_string(c.duration) + " s at " + std::to_string(c.fps));
    Harness h;
    h.NewScene();
    h.Start();
    int frame = 0, completedOn = 0;
    float v = 0;
    Tweens::FromTo(0, 1, c.duration, [&](float x) { v = x; }).SetEase(Ease::Linear).OnComplete([&] {
      completedOn = frame;
    });
    const float dt = 1.0f / static_cast<float>(c.fps);
    for (frame = 1; frame < c.lastFrame; ++frame) h.Step(1, dt);
    EXPECT_EQ(completedOn, 0);
    EXPECT_LT(v, 1.0f);
    h.Step(1, dt);  // frame lastFrame
    EXPECT_EQ(completedOn, c.lastFrame);
    EXPECT_EQ(v, 1.0f);
  }
}

TEST(TweensTest, KillStopsWithoutCompletingAndKillingAnEndedTweenDoesNothing) {
  Harness h;
  h.NewScene();
  h.Start();
  float a = 0, b = 0;
  int doneA = 0;
  Tween ta = Tweens::FromTo(0, 1, 0.5f, [&](float x) { a = x; });
  ta.OnComplete([&] { ++doneA; });
  h.Step(5);
  ta.Kill();
  float stopped = a;
  // Sixty frames would carry the 0.5 s tween well past its end if it were still running.
  h.Step(60);
  EXPECT_EQ(a, stopped);
  EXPECT_EQ(doneA, 0);
  // The freed slot goes to a new tween; the old handle must not reach it.
  Tween tb = Tweens::FromTo(0, 1, 0.5f, [&](float x) { b = x; });
  ta.Kill();
  EXPECT_TRUE(tb.IsPlaying());
  h.Step(60);
  EXPECT_EQ(b, 1.0f);
  tb.Kill();  // ended: no effect, no crash
  EXPECT_FALSE(tb.IsPlaying());
}

TEST(TweensTest, TimeScaleZeroFreezesTweens) {
  Harness h;
  h.NewScene();
  h.Start();
  float v = 0;
  Tweens::FromTo(0, 1, 0.5f, [&](float x) { v = x; }).SetEase(Ease::Linear);
  h.Step(6);
  float at = v;
  // Scaled time stands still, so a hundred frames, over three times the tween's length, must not
  // change the value at all.
  Time::SetTimeScale(0);
  h.Step(100);
  EXPECT_EQ(v, at);
}

TEST(TweensTest, PathMovesAtConstantSpeedThroughItsPoints) {
  Harness h;
  Scene& s = h.NewScene();
  Node* n = s.CreateNode("N");
  h.Start();
  // Segments of length 1 and 3: at a quarter of the time the node is at the first point.
  Tweens::Path(n, {{1, 0, 0}, {1, 0, 3}}, 1.0f).SetEase(Ease::Linear);
  // The node's own place, the origin, starts the path, so its length is 1 + 3 = 4. After 0.25 s it
  // has gone 1, after 0.5 s 2, which is z 1, and after 1 s all 4.
  h.Step(25, 0.01f);
  EXPECT_NEAR(n->Position().x, 1.0f, 1e-4f);
  EXPECT_NEAR(n->Position().z, 0.0f, 1e-4f);
  h.Step(25, 0.01f);
  EXPECT_NEAR(n->Position().z, 1.0f, 1e-4f);
  h.Step(50, 0.01f);
  EXPECT_NEAR(n->Position().z, 3.0f, 1e-4f);
}

TEST(TweensTest, PathsAfterEndedOrKilledPathsFollowOnlyTheirOwnPoints) {
  Harness h;
  Scene& s = h.NewScene();
  Node* a = s.CreateNode("A");
  Node* b = s.CreateNode("B");
  h.Start();
  // A long path that ends, and one killed half way: their storage is reused below.
  std::vector<Vec3> many;
  for (int i = 1; i <= 40; ++i) many.push_back({0, 0, static_cast<float>(i)});
  Tweens::Path(a, many, 0.5f).SetEase(Ease::Linear);
  Tween killed = Tweens::Path(b, {{5, 0, 0}, {5, 0, 5}}, 1.0f);
  h.Step(30, 0.01f);
  killed.Kill();
  h.Step(30, 0.01f);
  ASSERT_NEAR(a->Position().z, 40.0f, 1e-4f);
  // A value tween takes a freed slot, so the next path lands elsewhere.
  float v = 0;
  Tweens::FromTo(0, 1, 1.0f, [&](float x) { v = x; });
  // A path starts where its node stands, so both go back to the origin to make the lengths below 2
  // and 6.
  a->SetPosition({0, 0, 0});
  b->SetPosition({0, 0, 0});
  Tweens::Path(a, {{2, 0, 0}}, 1.0f).SetEase(Ease::Linear);
  Tweens::Path(b, {{0, 3, 0}, {0, 3, 3}}, 1.0f).SetEase(Ease::Linear);
  // Half way, a has gone 1 of 2 and b 3 of 6, which is just its first point.
  h.Step(50, 0.01f);
  EXPECT_NEAR(a->Position().x, 1.0f, 1e-4f);
  EXPECT_NEAR(a->Position().z, 0.0f, 1e-4f) << "nothing of the 40-point path is left";
  EXPECT_NEAR(b->Position().y, 3.0f, 1e-4f);
  EXPECT_NEAR(b->Position().z, 0.0f, 1e-4f);
  h.Step(60, 0.01f);
  EXPECT_EQ(a->Position(), (Vec3{2, 0, 0}));
  EXPECT_EQ(b->Position(), (Vec3{0, 3, 3}));
}

TEST(TweensTest, RotationTakesTheShortWay) {
  Harness h;
  Scene& s = h.NewScene();
  Node* n = s.CreateNode("N");
  // The short way from 350 to 10 is 20 degrees up through 360, not 340 down.
  n->SetEulerAngles({0, 350, 0});
  h.Start();
  Tweens::Rotate(n, {0, 10, 0}, 1.0f).SetEase(Ease::Linear);
  h.Step(50, 0.01f);
  EXPECT_LT(Quat::Angle(n->Rotation(), Quat::Euler(0, 0, 0)), 0.1f) << "halfway is 0, not 180";
  h.Step(50, 0.01f);
  EXPECT_LT(Quat::Angle(n->Rotation(), Quat::Euler(0, 10, 0)), 0.01f);
}

TEST(TweensTest, TweenOfADestroyedNodeEndsSilently) {
  Harness h;
  Scene& s = h.NewScene();
  Node* n = s.CreateNode("N");
  h.Start();
  int done = 0;
  Tween t = Tweens::LocalMove(n, {0, 5, 0}, 1.0f);
  t.OnComplete([&] { ++done; });
  // Gone before the tween's first step; the 120 frames then cover its whole duration, so a
  // completion would have run by the end. The live count shows that the tween is not kept either.
  h.Rt().Destroy(n);
  h.Step(120);
  EXPECT_FALSE(t.IsPlaying());
  EXPECT_EQ(done, 0);
  EXPECT_EQ(Tweens::LiveCount(), 0u);
}

TEST(TweensTest, LaterTweensWriteLastWithinAFrame) {
  Harness h;
  h.NewScene();
  h.Start();
  float v = 0;
  Tweens::FromTo(0, 100, 1.0f, [&](float x) { v = x; });
  Tweens::FromTo(0, -100, 1.0f, [&](float x) { v = x; });
  // Both tweens write v in this frame; a negative value means the one made second ran second.
  h.Step();
  EXPECT_LT(v, 0.0f);
}

}  // namespace
