// The biped IK stand-in: bones placed between the animated pose and the targets.
#include <gtest/gtest.h>

#include "platform/anim/BipedIK.h"
#include "platform/core/Node.h"
#include "support/Harness.h"

using namespace platform;
using stilts::test::Harness;

namespace {

// Animates a bone the way clips do: an offset on top of its own placement.
class Bob : public Component {
 public:
  float perFrame = 0.1f;
  // Takes the last offset off before adding the larger one, so the node gains just perFrame. This
  // needs the animated position to be back on the bone: if the last blend were still there, the
  // next one would build on it.
  void OnAnimatorUpdate() override {
    Node* n = GetNode();
    n->SetLocalPosition(n->LocalPosition() - Vec3{0, applied, 0} + Vec3{0, applied + perFrame, 0});
    applied += perFrame;
  }
  float applied = 0;
};

void ExpectNear(Vec3 a, Vec3 b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// A character: hips with two legs and two arms under them, and a target per effector.
class IKBipedTest : public ::testing::Test {
 protected:
  // The root is at the origin, so in world space the hips stand at y 1, the feet at 0 and the
  // hands at 1.5. Targets hang under the root, not the hips, so a pull on the body leaves them in
  // place.
  void SetUp() override {
    Scene& s = h.NewScene();
    Node* root = s.CreateNode("Character");
    hips = s.CreateNode("Hips", root);
    hips->SetLocalPosition({0, 1, 0});
    leftFoot = s.CreateNode("LeftFoot", hips);
    leftFoot->SetLocalPosition({-0.2f, -1, 0});
    rightFoot = s.CreateNode("RightFoot", hips);
    rightFoot->SetLocalPosition({0.2f, -1, 0});
    leftHand = s.CreateNode("LeftHand", hips);
    leftHand->SetLocalPosition({-0.4f, 0.5f, 0});
    rightHand = s.CreateNode("RightHand", hips);
    rightHand->SetLocalPosition({0.4f, 0.5f, 0});
    ik = root->AddComponent<BipedIK>();
    auto target = [&](const char* name, Vec3 at) {
      Node* t = s.CreateNode(name, root);
      t->SetLocalPosition(at);
      return t;
    };
    ik->bodyEffector = {hips, target("BodyTarget", {0, 2, 0})};
    ik->leftFootEffector = {leftFoot, target("LeftFootTarget", {-1.5f, 0, 0})};
    ik->rightFootEffector = {rightFoot, target("RightFootTarget", {1.5f, 0, 0})};
    ik->leftHandEffector = {leftHand, target("LeftHandTarget", {-2, 2, 0})};
    ik->rightHandEffector = {rightHand, target("RightHandTarget", {2, 2, 0})};
  }

  Harness h;
  BipedIK* ik = nullptr;
  Node *hips, *leftFoot, *rightFoot, *leftHand, *rightHand;
};

TEST_F(IKBipedTest, FootWeightBlendsBetweenThePoseAndTheTargetFrameAfterFrame) {
  const Vec3 poseL{-0.2f, 0, 0}, targetL{-1.5f, 0, 0};
  const Vec3 poseR{0.2f, 0, 0}, targetR{1.5f, 0, 0};
  h.Start();
  // Full weight comes before 0.25 and 0, so a leftover of a stronger pull would show. At 0.25 the
  // left foot belongs at -0.2 - 0.25 * 1.3 = -0.525 in all five frames; blending from the last
  // result would reach about -0.77 in the second.
  for (float w : {0.0f, 1.0f, 0.25f, 0.0f}) {
    ik->leftFootEffector.positionWeight = w;
    ik->rightFootEffector.positionWeight = w;
    for (int frame = 0; frame < 5; ++frame) {
      h.Step();
      std::string what = "weight " + std::to_string(w) + " frame " + std::to_string(frame);
      ExpectNear(leftFoot->Position(), Vec3::Lerp(poseL, targetL, w), what);
      ExpectNear(rightFoot->Position(), Vec3::Lerp(poseR, targetR, w), what);
    }
  }
}

TEST_F(IKBipedTest, WeightsOutsideZeroToOneAreClamped) {
  h.Start();
  // Unclamped, 3 would throw the foot past its target to x -4.1, and -1 would push the other away
  // from its target to -1.1.
  ik->leftFootEffector.positionWeight = 3;
  ik->rightFootEffector.positionWeight = -1;
  h.Step(2);
  ExpectNear(leftFoot->Position(), {-1.5f, 0, 0}, "above 1");
  ExpectNear(rightFoot->Position(), {0.2f, 0, 0}, "below 0");
}

TEST_F(IKBipedTest, TheAnimatedPoseMovesUnderneathTheBlend) {
  auto* bob = leftFoot->AddComponent<Bob>();
  ik->leftFootEffector.positionWeight = 0.5f;
  h.Start();
  for (int frame = 1; frame <= 6; ++frame) {
    h.Step();
    // After frame 2 `applied` is 0.2, so the half blend is at x -0.85, y 0.1.
    Vec3 pose{-0.2f, bob->applied, 0};
    ExpectNear(leftFoot->Position(), Vec3::Lerp(pose, {-1.5f, 0, 0}, 0.5f),
               "frame " + std::to_string(frame));
  }
}

TEST_F(IKBipedTest, BodyPullCarriesTheHandsByTheirRelativeWeight) {
  h.Start();
  ik->bodyEffector.positionWeight = 0.5f;  // hips pulled from y 1 to 1.5
  ik->leftHandEffector.maintainRelativePositionWeight = 1;
  ik->rightHandEffector.maintainRelativePositionWeight = 0;
  h.Step(3);
  ExpectNear(hips->Position(), {0, 1.5f, 0}, "body");
  ExpectNear(leftHand->Position(), {-0.4f, 2.0f, 0}, "moves with the body");
  ExpectNear(rightHand->Position(), {0.4f, 1.5f, 0}, "stays where animated");
  ExpectNear(leftFoot->Position(), {-0.2f, 0, 0}, "feet with weight 0 stay planted");

  // The hand already rides up with the body; its own full weight must still end on the target,
  // without that shift added.
  ik->leftHandEffector.positionWeight = 1;
  h.Step();
  ExpectNear(leftHand->Position(), {-2, 2, 0}, "a full hand weight reaches the target");
}

TEST_F(IKBipedTest, MissingBonesAndTargetsAreSkippedAndDisablingRestoresThePose) {
  // The left hand keeps a full weight, so only its missing target can hold it still.
  ik->rightHandEffector.bone.Reset();
  ik->leftHandEffector.target.Reset();
  ik->leftHandEffector.positionWeight = 1;
  ik->leftFootEffector.positionWeight = 1;
  h.Start();
  h.Step(2);
  ExpectNear(leftHand->Position(), {-0.4f, 1.5f, 0}, "no target: no pull");
  ExpectNear(leftFoot->Position(), {-1.5f, 0, 0}, "solved");
  // The pose must come back within this call, before the next step.
  ik->SetEnabled(false);
  ExpectNear(leftFoot->Position(), {-0.2f, 0, 0}, "back to the pose");
  h.Step(2);
  ExpectNear(leftFoot->Position(), {-0.2f, 0, 0}, "not solved while disabled");
}

}  // namespace
