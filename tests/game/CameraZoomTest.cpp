// Zoom steps: eased 0.6 s animations of the camera's zoom part, owned and
// restarted by each step.
#include <gtest/gtest.h>

#include <cmath>

#include "game/CameraZoom.h"
#include "game/GameCamera.h"
#include "platform/core/Node.h"
#include "support/Harness.h"

using namespace platform;
using stilts::CameraZoom;
using stilts::GameCamera;
using stilts::test::Harness;

namespace {

// Checks how the zoom steps animate the position, rotation and field-of-view parts of the game
// camera. A cube count passed to UpdatePosition selects a step, whose tweens run from the values
// the parts hold to the step's own. Frames of fixed length place each check at a known point of a
// run, and the tween handles kept in the step show whether it is still playing. The tests restart,
// stop and overlap runs, which all write to the same three parts.
constexpr float kDt = 0.075f;  // 8 frames per zoom

// The expected ease, slow at both ends: 0.25 gives about 0.146, 0.5 gives 0.5 and 1 gives 1.
float Sine(float t) {
  return (1 - std::cos(kPi * t)) / 2;
}

struct ZoomScene {
  Harness h;
  GameCamera* gc = nullptr;
  ZoomScene() {
    Scene& s = h.NewScene("Game");
    gc = s.CreateNode("Camera")->AddComponent<GameCamera>();
    CameraZoom a;
    a.Range = {0, 2};
    a.Position = {0, 0, 10};
    a.EulerAngles = {0, 10, 0};
    a.FieldOfView = 20;
    // Counts 1 and 2 select the first step, and 3 to 5 this one.
    CameraZoom b;
    b.Range = {2, 5};
    b.Position = {4, 4, 4};
    b.EulerAngles = {20, 30, 40};
    b.FieldOfView = -8;
    gc->Zooms = {a, b};
    gc->RotationZoom = {0, 350, 0};
    h.Start();
    h.Step(1, kDt);
  }
  void Step(int frames) { h.Step(frames, kDt); }
  // A reference into the camera's own list, so the handles read through it are those of the latest
  // run.
  CameraZoom& A() { return gc->Zooms[0]; }
  CameraZoom& B() { return gc->Zooms[1]; }
};

TEST(CameraZoomTest, AnimatesWithTheSineEaseAndNoAngleWrapping) {
  ZoomScene z;
  z.gc->UpdatePosition(1);
  float lastY = 350;
  for (int frame = 1; frame <= 7; ++frame) {
    z.Step(1);
    float f = Sine(frame * kDt / CameraZoom::Duration);
    SCOPED_TRACE(frame);
    EXPECT_NEAR(z.gc->PositionZoom.z, 10 * f, 1e-3f);
    EXPECT_NEAR(z.gc->FieldOfViewZoom, 20 * f, 1e-3f);
    // Plain interpolation of the number: at frame 4 it is 350 - 340 * 0.5 = 180.
    EXPECT_NEAR(z.gc->RotationZoom.y, 350 + (10 - 350) * f, 1e-2f);
    EXPECT_LT(z.gc->RotationZoom.y, lastY) << "from 350 down to 10, never over 360";
    lastY = z.gc->RotationZoom.y;
    if (frame == 4) {  // half way: the camera looks back, at 180 degrees
      EXPECT_NEAR(z.gc->RotationZoom.y, 180, 1e-2f);
      EXPECT_NEAR(z.gc->GetNode()->Forward().z, -1, 1e-4f);
    }
  }
  // Frame 9, one past the nominal end, so that rounding in the summed time cannot leave the tween
  // short.
  z.Step(2);
  EXPECT_EQ(z.gc->PositionZoom, z.A().Position);
  EXPECT_EQ(z.gc->RotationZoom, z.A().EulerAngles);
  EXPECT_EQ(z.gc->FieldOfViewZoom, z.A().FieldOfView);
  EXPECT_FALSE(z.A()._position.IsPlaying());
}

TEST(CameraZoomTest, RestartKillsTheRunningAnimationsAndGoesOnFromTheValuesReached) {
  ZoomScene z;
  z.gc->UpdatePosition(1);
  z.Step(4);  // 0.3 s: half way
  float half = z.gc->PositionZoom.z;
  ASSERT_NEAR(half, 5, 1e-3f);
  CameraZoom first = z.A();  // copies of the first run's handles
  // A count of 2 is still in the first step's range, so the same step restarts and overwrites its
  // handles.
  z.gc->UpdatePosition(2);
  for (const Tween& t : {first._position, first._eulerAngles, first._fieldOfView})
    EXPECT_FALSE(t.IsPlaying()) << "killed";
  EXPECT_EQ(z.gc->PositionZoom.z, half) << "killed without completing";
  EXPECT_TRUE(z.A()._position.IsPlaying());
  z.Step(4);  // 0.3 s into the second run
  // Starts from 5 and is half way to 10 again, which gives 7.5.
  EXPECT_NEAR(z.gc->PositionZoom.z, half + (10 - half) * 0.5f, 1e-3f);
  z.Step(5);
  EXPECT_EQ(z.gc->PositionZoom.z, 10);
}

TEST(CameraZoomTest, ZoomingToTheCurrentValuesRunsButChangesNothing) {
  ZoomScene z;
  z.gc->PositionZoom = z.A().Position;
  z.gc->RotationZoom = z.A().EulerAngles;
  z.gc->FieldOfViewZoom = z.A().FieldOfView;
  z.A().Zooming(z.gc);
  // Six frames are 0.45 s, short of the 0.6 s a run takes.
  for (int i = 0; i < 6; ++i) {
    z.Step(1);
    EXPECT_TRUE(z.A()._fieldOfView.IsPlaying());
    EXPECT_EQ(z.gc->PositionZoom, z.A().Position);
    EXPECT_EQ(z.gc->RotationZoom, z.A().EulerAngles);
    EXPECT_EQ(z.gc->FieldOfViewZoom, z.A().FieldOfView);
  }
}

TEST(CameraZoomTest, StoppingAFinishedStepLeavesAnotherStepsAnimationsAlone) {
  ZoomScene z;
  z.gc->UpdatePosition(1);
  z.Step(10);
  ASSERT_FALSE(z.A()._position.IsPlaying());
  ASSERT_TRUE(static_cast<bool>(z.A()._position)) << "handles stay set after the end";
  z.gc->UpdatePosition(3);  // the new tweens may reuse the finished ones' slots
  z.Step(1);
  // These handles belong to finished tweens, so stopping them must not reach whatever now occupies
  // their slots.
  z.A().Stop();
  for (const Tween& t : {z.B()._position, z.B()._eulerAngles, z.B()._fieldOfView})
    EXPECT_TRUE(t.IsPlaying());
  z.Step(9);
  EXPECT_EQ(z.gc->PositionZoom, z.B().Position);
  EXPECT_EQ(z.gc->RotationZoom, z.B().EulerAngles);
  EXPECT_EQ(z.gc->FieldOfViewZoom, z.B().FieldOfView);
}

TEST(CameraZoomTest, SwitchingStepsMidwayEndsOnTheNewerStep) {
  ZoomScene z;
  z.gc->UpdatePosition(1);
  z.Step(4);
  z.gc->UpdatePosition(4);
  EXPECT_TRUE(z.A()._position.IsPlaying()) << "a step stops only its own animations";
  // The first run is now 9 frames old and over, while the second is at 5 of its 8 frames. It
  // finishes last, so its values are the ones that remain.
  z.Step(5);
  EXPECT_FALSE(z.A()._position.IsPlaying());
  EXPECT_TRUE(z.B()._position.IsPlaying());
  z.Step(4);
  EXPECT_EQ(z.gc->PositionZoom, z.B().Position);
  EXPECT_EQ(z.gc->RotationZoom, z.B().EulerAngles);
  EXPECT_EQ(z.gc->FieldOfViewZoom, z.B().FieldOfView);
}

}  // namespace
