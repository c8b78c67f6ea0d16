// The game camera: placement every frame, zoom step choice, base height, win.
#include <gtest/gtest.h>

#include <cmath>

#include "game/GameCamera.h"
#include "platform/anim/Animator.h"
#include "platform/core/Node.h"
#include "platform/widgets/Camera.h"
#include "support/Harness.h"

using namespace platform;
using stilts::CameraZoom;
using stilts::GameCamera;
using stilts::test::Harness;

namespace {

// Checks the camera node's placement, computed each frame from a base part and a zoom part, and
// the operations that change those parts. This helper builds a zoom whose three targets carry one
// marker number, so the marker read back tells which step was chosen. Scenes are left unstarted,
// because the tests fill in the camera's fields first and then start the harness and run a frame.
// After a change, a further frame brings it to the node.
CameraZoom Step(float lo, float hi, float marker) {
  CameraZoom z;
  z.Range = {lo, hi};
  z.Position = {marker, 0, 0};
  z.EulerAngles = {0, marker, 0};
  z.FieldOfView = marker;
  return z;
}

struct CameraScene {
  Harness h;
  Node* rig = nullptr;
  Node* node = nullptr;
  Camera* cam = nullptr;
  GameCamera* gc = nullptr;
  CameraScene() {
    Scene& s = h.NewScene("Game");
    rig = s.CreateNode("Rig");
    rig->SetPosition({10, 0, 5});
    node = rig->CreateChild("Camera");
    node->SetTag("MainCamera");
    cam = node->AddComponent<Camera>();
    gc = node->AddComponent<GameCamera>();
  }
};

TEST(GameCameraTest, PlacementIsBasePlusZoomEveryFrame) {
  CameraScene c;
  c.gc->PositionOffset = {0, 3, -4};
  c.gc->PositionZoom = {0, 1, -1};
  c.gc->RotationOffset = {0, 90, 0};
  c.gc->RotationZoom = {30, 0, 0};
  c.gc->FieldOfViewOffset = 50;
  c.gc->FieldOfViewZoom = 10;
  c.h.Start();
  c.h.Step();
  EXPECT_EQ(GameCamera::Inst.Get(), c.gc);
  // Base plus zoom: (0, 3, -4) + (0, 1, -1). The rig at (10, 0, 5) then gives the world position
  // below.
  EXPECT_EQ(c.node->LocalPosition(), (Vec3{0, 4, -5}));
  EXPECT_EQ(c.node->Position(), (Vec3{10, 4, 0})) << "placed under its parent";
  EXPECT_EQ(c.cam->fieldOfView, 60);
  // The pitch acts within the yawed frame: forward is pitched down while facing +x.
  Vec3 fwd = c.node->Forward();
  EXPECT_NEAR(fwd.x, std::cos(30 * kDeg2Rad), 1e-4f);
  EXPECT_NEAR(fwd.y, -std::sin(30 * kDeg2Rad), 1e-4f);
  EXPECT_NEAR(fwd.z, 0, 1e-4f);

  c.gc->PositionZoom = {0, 2, 0};
  c.gc->FieldOfViewZoom = -5;
  c.h.Step();
  EXPECT_EQ(c.node->LocalPosition(), (Vec3{0, 5, -4}));
  EXPECT_EQ(c.cam->fieldOfView, 45);
}

TEST(GameCameraTest, EachChangeOfAPartOrOfTheNodeIsPlacedAgainTheNextFrame) {
  struct Change {
    const char* name;
    void (*apply)(CameraScene&);
  };
  const Change changes[] = {
      {"zoom turn",
       [](CameraScene& c) {
         c.gc->RotationZoom = {12, 0, 0};
       }},
      {"base turn",
       [](CameraScene& c) {
         c.gc->RotationOffset = {0, 45, 0};
       }},
      {"zoom place",
       [](CameraScene& c) {
         c.gc->PositionZoom = {0, 0, 2};
       }},
      {"node turned by others",
       [](CameraScene& c) {
         c.node->SetLocalEulerAngles({0, 0, 70});
       }},
      {"node moved by others",
       [](CameraScene& c) {
         c.node->SetLocalPosition({7, 7, 7});
       }},
  };
  // Each change gets a fresh scene, so one that goes unnoticed cannot be covered by the placement
  // caused by another.
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    CameraScene c;
    c.gc->PositionOffset = {0, 3, -4};
    c.gc->RotationOffset = {0, 90, 0};
    c.gc->RotationZoom = {30, 0, 0};
    c.h.Start();
    // Several unchanged frames first, so the change arrives when the camera has already been
    // placed and nothing else is different.
    c.h.Step(3);
    change.apply(c);
    c.h.Step();
    EXPECT_EQ(c.node->LocalPosition(), c.gc->PositionOffset + c.gc->PositionZoom);
    // The order of the product matters: the zoom turn is applied within the frame of the base
    // turn.
    EXPECT_EQ(c.node->LocalRotation(),
              (Quat::Euler(c.gc->RotationOffset) * Quat::Euler(c.gc->RotationZoom)).Normalized());
  }
}

TEST(GameCameraTest, UpdatePositionPicksTheFirstStepWhoseRangeHoldsTheCount) {
  CameraScene c;
  // (0,2] (2,5] (5,100] and an overlapping (4,200] after them.
  c.gc->Zooms = {Step(0, 2, 1), Step(2, 5, 2), Step(5, 100, 3), Step(4, 200, 4)};
  c.h.Start();
  c.h.Step();
  struct Case {
    int count;
    float marker;  // 0: no step
  };
  // The lower bound is excluded and the upper included, so 2 belongs to the first step and 3 to
  // the second. A count of 4 lies in both the second and fourth ranges and takes the earlier one,
  // while 150 is only in the fourth.
  const Case cases[] = {{0, 0},   {1, 1}, {2, 1},   {3, 2},   {5, 2},   {6, 3},
                        {100, 3}, {4, 2}, {150, 4}, {200, 4}, {201, 0}, {-3, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.count);
    // Cleared for each case, so that a count without a step shows 0 and not the result of the case
    // before.
    c.gc->PositionZoom = {};
    c.gc->RotationZoom = {};
    c.gc->FieldOfViewZoom = 0;
    c.gc->UpdatePosition(k.count);
    // Longer than the 0.6 s of a zoom, so no run carries over into the next case.
    c.h.StepSeconds(0.7f);
    EXPECT_EQ(c.gc->PositionZoom, (Vec3{k.marker, 0, 0}));
    EXPECT_EQ(c.gc->RotationZoom, (Vec3{0, k.marker, 0}));
    EXPECT_EQ(c.gc->FieldOfViewZoom, k.marker);
  }
}

TEST(GameCameraTest, ChangePosYMovesTheBaseFromItsHeightAtCreation) {
  CameraScene c;
  c.gc->PositionOffset = {0, 2, -3};
  c.h.Start();
  c.h.Step();
  c.gc->PositionOffset.y = 5;  // later changes do not move the reference
  c.gc->ChangePosY(1);
  c.h.Step(30);  // half a second
  // The target is the height at creation plus the argument, 2 + 1 = 3. Half way there from 5 is 4.
  EXPECT_NEAR(c.gc->PositionOffset.y, 5 + (3 - 5) * 0.5f, 1e-3f) << "linear";
  EXPECT_NEAR(c.node->LocalPosition().y, c.gc->PositionOffset.y, 1e-6f);
  // 61 frames in all, one more than a full second, so the end value is reached exactly.
  c.h.Step(31);
  EXPECT_EQ(c.gc->PositionOffset.y, 3);
}

TEST(GameCameraTest, GameWinEnablesTheFirstAnimatorAndTriggersDanceOnTheSecond) {
  CameraScene c;
  auto* a1 = c.h.Scene().CreateNode("Win")->AddComponent<Animator>();
  auto* a2 = c.h.Scene().CreateNode("Dancer")->AddComponent<Animator>();
  // Switched off beforehand, so that finding it enabled can only come from the win.
  a1->SetEnabled(false);
  c.gc->GameWinAnim = a1;
  c.gc->GameWinAnim2 = a2;
  c.h.Start();
  c.h.Step();
  ASSERT_FALSE(a2->TriggerPending("Dance"));
  c.gc->GameWin();
  EXPECT_TRUE(a1->Enabled());
  EXPECT_TRUE(a2->TriggerPending("Dance"));
  EXPECT_FALSE(a1->TriggerPending("Dance"));
}

}  // namespace
