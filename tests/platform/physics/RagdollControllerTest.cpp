// The ragdoll stand-in: kinematic parts while alive, one jointed limp figure when dead.
#include <gtest/gtest.h>

#include "PhysicsTestScene.h"
#include "platform/anim/BipedIK.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RagdollController.h"

using namespace platform;
using stilts::test::PhysicsTestScene;

namespace {

// Hips with a spine above and a head on the spine, standing 2 units up.
class RagdollControllerTest : public ::testing::Test, public PhysicsTestScene {
 protected:
  // The nodes stand at heights 2, 2.45 and 2.9. Each box reaches from its node to 0.4 above it, so
  // neighbours start 0.05 apart. The scene is built but not started: the tests call h.Start()
  // themselves, after the muscles are listed.
  void SetUp() override {
    Floor(0);
    character = scene.CreateNode("Character");
    character->SetPosition({0, 2, 0});
    hips = Part("Hips", character, {0, 0, 0});
    spine = Part("Spine", hips, {0, 0.45f, 0});
    head = Part("Head", spine, {0, 0.45f, 0});
    ragdoll = character->AddComponent<RagdollController>();
    for (Node* p : {hips, spine, head})
      ragdoll->muscles.push_back({p, p->GetComponent<Rigidbody>()});
  }
  Node* Part(const char* name, Node* parent, Vec3 local) {
    Node* n = scene.CreateNode(name, parent);
    n->SetLocalPosition(local);
    auto* c = n->AddComponent<BoxCollider>();
    c->size = {0.4f, 0.4f, 0.4f};
    c->center = {0, 0.2f, 0};
    n->AddComponent<Rigidbody>();  // simulated by default: the ragdoll makes it kinematic
    return n;
  }
  // Both calls are needed, since the figure goes limp only when the mode is Active and the state
  // is Dead together. The controller must already be started, as the tests that use this do first.
  void Die() {
    ragdoll->blendTime = 0.1f;
    ragdoll->SetMode(RagdollController::Mode::Active);
    ragdoll->SetState(RagdollController::State::Dead);
  }

  // Plain pointers to what the scene made in SetUp; the fixture deletes none of them.
  Node *character, *hips, *spine, *head;
  RagdollController* ragdoll = nullptr;
};

TEST_F(RagdollControllerTest, AliveTheBodiesAreKinematicAndFollowThePose) {
  h.Start();
  // Part() leaves the bodies simulated, so being kinematic here is the controller's doing.
  for (const Muscle& m : ragdoll->muscles) EXPECT_TRUE(m.rigidbody->IsKinematic());
  h.StepSeconds(1);
  // Compared exactly, because a kinematic body takes no part in gravity and should not drift even
  // slightly in a second.
  EXPECT_EQ(hips->Position(), (Vec3{0, 2, 0})) << "no falling while alive";

  character->SetPosition({3, 2, 0});
  h.Step(3);
  RaycastHit hit;
  // The head's box tops out at 2.9 + 0.4 = 3.3, so it is the first thing a ray from above meets at
  // x = 3. Bodies left behind at x = 0 reach only to x = 0.2 and would be missed.
  ASSERT_TRUE(Physics::Raycast({3, 10, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.node, head) << "the bodies went with the pose";
  EXPECT_FALSE(ragdoll->IsLimp());
}

TEST_F(RagdollControllerTest, DeadTheFigureFallsLimpWithItsPartsJoined) {
  h.Start();
  h.Step(3);
  // Measured while the pose still holds the parts, as the lengths the joints must keep after the
  // fall.
  float spineToHips = Vec3::Distance(spine->Position(), hips->Position());
  float headToSpine = Vec3::Distance(head->Position(), spine->Position());
  Die();
  EXPECT_TRUE(ragdoll->IsLimp());
  // Three parts in a chain need two joints: spine to hips and head to spine.
  EXPECT_EQ(World()->JointCount(), 2u);
  for (const Muscle& m : ragdoll->muscles) EXPECT_FALSE(m.rigidbody->IsKinematic());

  h.StepSeconds(3);
  for (Node* p : {hips, spine, head}) {
    // The lowest part started at 2, so below 1 means a real fall; the lower bound allows 0.05 of
    // sinking into the floor.
    EXPECT_LT(p->Position().y, 1.0f) << p->Name() << " fell";
    EXPECT_GT(p->Position().y, -0.05f) << p->Name() << " rests on the floor";
  }
  EXPECT_NEAR(Vec3::Distance(spine->Position(), hips->Position()), spineToHips, 0.05f);
  EXPECT_NEAR(Vec3::Distance(head->Position(), spine->Position()), headToSpine, 0.05f);
}

// Neither leg has the hips above it in the hierarchy, so the nesting of nodes gives no parent to
// join it to. Pushing only the hips then shows whether the legs are tied to them.
TEST(RagdollLayoutTest, PartsOutsideEachOthersHierarchyHangFromTheFirstPart) {
  // Legs under foot nodes beside the hips, as the game's character has them.
  PhysicsTestScene t;
  t.Floor(0);
  Node* model = t.scene.CreateNode("Model");
  model->SetPosition({0, 0.5f, 0});
  auto part = [&](const char* name, Node* parent, Vec3 local, Vec3 size, Vec3 center) {
    Node* n = t.scene.CreateNode(name, parent);
    n->SetLocalPosition(local);
    auto* c = n->AddComponent<BoxCollider>();
    c->size = size;
    c->center = center;
    n->AddComponent<Rigidbody>()->SetIsKinematic(true);
    return n;
  };
  // The hips' box starts at 0.5 + 0.95 = 1.45. The legs' boxes reach from 0.85 to 1.45, so their
  // tops meet its underside.
  Node* hips = part("Hips", model, {0, 0.95f, 0}, {0.56f, 0.9f, 0.34f}, {0, 0.45f, 0});
  Node* legs[2];
  for (int i = 0; i < 2; ++i) {
    Node* foot = t.scene.CreateNode(i ? "FootR" : "FootL", model);
    foot->SetLocalPosition({i ? 0.3f : -0.3f, 0, 0});
    legs[i] = part(i ? "LegR" : "LegL", foot, {}, {0.2f, 0.6f, 0.2f}, {0, 0.65f, 0});
  }
  auto* ragdoll = model->AddComponent<RagdollController>();
  // The order matters: the hips come first, and the first part is the one the others hang from.
  for (Node* p : {hips, legs[0], legs[1]})
    ragdoll->muscles.push_back({p, p->GetComponent<Rigidbody>()});
  // Box centres are compared, not node positions, because a leg's node sits at the foot, 0.65
  // below the middle of its box.
  auto centre = [](Node* n) { return n->TransformPoint(n->GetComponent<BoxCollider>()->center); };
  t.h.Start();
  t.h.Step(3);
  float reach[2];
  for (int i = 0; i < 2; ++i) reach[i] = Vec3::Distance(centre(hips), centre(legs[i]));
  Vec3 legStart = centre(legs[0]);

  ragdoll->SetMode(RagdollController::Mode::Active);
  ragdoll->SetState(RagdollController::State::Dead);
  EXPECT_EQ(t.World()->JointCount(), 2u);
  // VelocityChange sets speed without regard to mass. The legs get no push, so their movement
  // along x has to come through the joints.
  hips->GetComponent<Rigidbody>()->AddForce({6, 0, 0}, ForceMode::VelocityChange);
  t.h.StepSeconds(1.5f);
  EXPECT_GT(centre(legs[0]).x - legStart.x, 0.5f) << "the hips drag the legs along";
  // Only an upper bound: the limbs may fold closer together, but must not stretch more than 0.05
  // past their starting distance.
  for (int i = 0; i < 2; ++i)
    EXPECT_LT(Vec3::Distance(centre(hips), centre(legs[i])), reach[i] + 0.05f) << i;
}

TEST_F(RagdollControllerTest, LimpPartsKeepToTheirBodiesWhateverMovesTheirParents) {
  h.Start();
  Die();
  h.StepSeconds(2);
  // Taken after two seconds, when the figure has had time to come to rest.
  Vec3 rest = head->Position();
  // The character node keeps being moved, as its runner and animation do.
  for (int frame = 0; frame < 30; ++frame) {
    // Thirty moves of 0.1 carry the character 3 units. The head is its descendant, so it would be
    // carried along too if its body did not decide where it is.
    character->SetPosition(character->Position() + Vec3{0.1f, 0, 0});
    h.Step();
  }
  EXPECT_NEAR(head->Position().x, rest.x, 0.05f);
  EXPECT_NEAR(head->Position().y, rest.y, 0.05f);
}

TEST_F(RagdollControllerTest, VelocityChangesFlingTheDeadBody) {
  h.Start();
  Die();
  h.StepSeconds(1);
  // The same change goes to the three parts, so the push itself does not pull on the joints. At 6
  // units a second, 0.3 seconds gives about 1.8 along z, well past the 1.0 asked for below.
  for (const Muscle& m : ragdoll->muscles)
    m.rigidbody->AddForce({0, 6, 6}, ForceMode::VelocityChange);
  h.StepSeconds(0.3f);
  EXPECT_GT(hips->Position().y, 0.8f);
  EXPECT_GT(hips->Position().z, 1.0f);
}

TEST_F(RagdollControllerTest, LimpOnlyWithModeActiveAndStateDeadInEitherOrder) {
  h.Start();
  ragdoll->SetState(RagdollController::State::Dead);
  h.StepSeconds(0.5f);
  EXPECT_FALSE(ragdoll->IsLimp()) << "dead but kinematic mode";
  EXPECT_EQ(hips->Position().y, 2);
  ragdoll->SetMode(RagdollController::Mode::Active);
  // Checked with no step in between: the second of the two conditions takes effect at once.
  EXPECT_TRUE(ragdoll->IsLimp());
  h.StepSeconds(0.5f);
  EXPECT_LT(hips->Position().y, 2);

  ragdoll->SetState(RagdollController::State::Alive);
  EXPECT_FALSE(ragdoll->IsLimp());
  EXPECT_EQ(World()->JointCount(), 0u);
  // Read after the switch back to Alive, so it is wherever the fall had got to. The mode is still
  // Active here; the state alone ends the limpness.
  Vec3 held = hips->Position();
  h.StepSeconds(0.5f);
  EXPECT_EQ(hips->Position(), held) << "kinematic again where it was";
}

TEST_F(RagdollControllerTest, SceneFilesDescribeMusclesAndIkEffectors) {
  // The components name Hips and Target before the children that define them, so references have
  // to be resolved once the nodes exist. A component is named by its node's path, a colon and its
  // type.
  h.SceneFromText(R"({"nodes": [
    {"name": "Character",
     "components": [
       {"type": "RagdollController", "blendTime": 0.25,
        "muscles": [{"part": "Character/Hips", "rigidbody": "Character/Hips:Rigidbody"}]},
       {"type": "BipedIK",
        "leftFootEffector": {"bone": "Character/Hips", "target": "Character/Target",
                             "positionWeight": 0.5, "maintainRelativePositionWeight": 0.25}}],
     "children": [
       {"name": "Hips", "components": [{"type": "BoxCollider"}, {"type": "Rigidbody"}]},
       {"name": "Target", "position": [2, 0, 0]}]}]})");
  Node* c = h.Find("Character");
  auto* rd = c->GetComponent<RagdollController>();
  auto* ik = c->GetComponent<BipedIK>();
  ASSERT_EQ(rd->muscles.size(), 1u);
  // 0.25 and 0.5 are exact in binary, so the values read can be compared with plain equality.
  EXPECT_EQ(rd->blendTime, 0.25f);
  EXPECT_EQ(rd->muscles[0].part.Get(), h.Find("Character/Hips"));
  EXPECT_EQ(rd->muscles[0].rigidbody.Get(), h.Find("Character/Hips")->GetComponent<Rigidbody>());
  EXPECT_EQ(ik->leftFootEffector.target.Get(), h.Find("Character/Target"));
  EXPECT_EQ(ik->leftFootEffector.positionWeight, 0.5f);
  EXPECT_EQ(ik->leftFootEffector.maintainRelativePositionWeight, 0.25f);
}

}  // namespace
