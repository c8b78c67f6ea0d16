// Rigid bodies on Bullet: falling, resting, node sync, impulses, kinematic switching.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "PhysicsTestScene.h"
#include "platform/core/Runtime.h"
#include "platform/physics/Physics.h"
#include "platform/services/Log.h"
#include "platform/services/Time.h"
#include "support/Numbered.h"

using namespace platform;
using stilts::test::BodyKind;
using stilts::test::Numbered;
using stilts::test::PhysicsTestScene;

namespace {

// Moves its node by a fixed amount every frame, as gameplay code does.
class Slide : public Component {
 public:
  // Added once per Update and not scaled by frame time, so the distance covered depends on the
  // number of frames: 0.02 over 30 frames is 0.6. It is applied to the world position, not the
  // local one.
  Vec3 perFrame{};
  void Update() override { GetNode()->SetPosition(GetNode()->Position() + perFrame); }
};

// Joins the gtest fixture with the scene helpers, so a test body can use Floor, Cube, h and scene
// directly. Gtest builds a new fixture for each test, which gives every test its own runtime and
// physics world.
class PhysicsBodiesTest : public ::testing::Test, public PhysicsTestScene {};

TEST_F(PhysicsBodiesTest, CubeFallsUnderGravityAndComesToRestOnTheFloor) {
  Floor(0);
  Node* cube = Cube("Cube", {0, 3, 0}, BodyKind::Dynamic);
  h.Start();
  // 0.5 * 9.81 * 0.09 is about 0.44, so the cube should be near y 2.56; the 0.06 tolerance leaves
  // room for the simulation moving in discrete steps. The speed by then is about 9.81 * 0.3 = 2.9,
  // hence the looser bound of 2.5.
  h.StepSeconds(0.3f);
  // About g t^2 / 2 down after 0.3 s.
  EXPECT_NEAR(cube->Position().y, 3 - 0.5f * 9.81f * 0.09f, 0.06f);
  EXPECT_LT(cube->GetComponent<Rigidbody>()->Velocity().y, -2.5f);
  // A fall of 3 takes about 0.8 s, so the rest of this time is for landing and settling before
  // position, speed and tilt are checked.
  h.StepSeconds(3);
  EXPECT_NEAR(cube->Position().y, 0, 0.02f) << "the pivot is the bottom face";
  EXPECT_NEAR(cube->Position().x, 0, 0.01f);
  EXPECT_LT(cube->GetComponent<Rigidbody>()->Velocity().Length(), 0.05f);
  EXPECT_LT(Quat::Angle(cube->Rotation(), Quat{}), 1.0f);
}

TEST_F(PhysicsBodiesTest, StackOfCubesStandsOnTheFloor) {
  Floor(0);
  Node* cubes[3];
  // The extra 0.01 lifts the whole stack, so the lowest cube starts just clear of the floor while
  // the cubes touch one another. The heights expected at rest, 0, 0.5 and 1, leave it out.
  for (int i = 0; i < 3; ++i)
    cubes[i] =
        Cube(Numbered("C", static_cast<long long>(i)), {0, 0.5f * i + 0.01f, 0}, BodyKind::Dynamic);
  h.Start();
  h.StepSeconds(2);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(cubes[i]->Position().y, 0.5f * i, 0.03f) << i;
}

// More contacts at once than the world's pools hold: Bullet takes the heap
// for the rest, and every stack stands as a lone one does.
TEST_F(PhysicsBodiesTest, StacksWithMoreContactsThanThePoolsHoldAllStand) {
  Floor(0);
  std::vector<Node*> tops;
  // 20 by 15 stacks of three make 900 cubes. A pitch of 1.2 leaves 0.7 between cubes of edge 0.5,
  // so no stack leans on a neighbour, and the outermost ones at x -12 and z -9 are still well
  // inside the 40 by 40 floor.
  for (int x = 0; x < 20; ++x)
    for (int z = 0; z < 15; ++z)
      for (int i = 0; i < 3; ++i) {
        // z * 3 + i is at most 14 * 3 + 2 = 44, below the 100 set aside for each x, so every cube
        // gets its own number and a failure names one stack.
        Node* c = Cube(Numbered("C", x * 100 + z * 3 + i),
                       {x * 1.2f - 12, 0.5f * i + 0.01f, z * 1.2f - 9}, BodyKind::Dynamic);
        // Checking the top cube is enough: it can be at height 1 after settling only if the two
        // below still hold it up.
        if (i == 2) tops.push_back(c);
      }
  h.Start();
  h.StepSeconds(1.5f);
  for (Node* top : tops) EXPECT_NEAR(top->Position().y, 1.0f, 0.03f) << top->Name();
}

TEST_F(PhysicsBodiesTest, DynamicChildOfASidewaysMovingNodeMovesWithItAndStillFalls) {
  Floor(0);
  Node* column = scene.CreateNode("Column");
  // The column has no collider or body; Slide moves its node directly, so the cube below it is
  // carried through the node hierarchy and not by contact.
  column->AddComponent<Slide>()->perFrame = {0.02f, 0, 0};
  Node* cube = Cube("Cube", {0, 2, 0}, BodyKind::Dynamic, false, column);
  h.Start();
  // Checked after every frame and not just at the end, because a cube that lagged for a frame and
  // then caught up would pass a final check. 30 frames of 0.02 bring the column to about 0.6.
  for (int frame = 0; frame < 30; ++frame) {
    h.Step();
    // Whatever the physics does, the cube keeps its place under the column.
    EXPECT_NEAR(cube->Position().x, column->Position().x, 1e-3f) << "frame " << frame;
  }
  EXPECT_GT(column->Position().x, 0.5f);
  EXPECT_LT(cube->Position().y, 1.2f) << "it keeps falling while carried";
  // The carrying shifts the body's place without entering its velocity. If it did enter, the cube
  // would slide on by itself once the column stopped.
  EXPECT_NEAR(cube->GetComponent<Rigidbody>()->Velocity().x, 0, 0.05f)
      << "being carried adds no speed of its own";
  h.StepSeconds(2);
  EXPECT_NEAR(cube->Position().y, 0, 0.03f);
  // The local x is the offset from the column, so staying near 0 shows that neither the long carry
  // nor the landing made the cube drift.
  EXPECT_NEAR(cube->LocalPosition().x, 0, 1e-3f);
}

// Velocity is read straight before and after AddForce with no step between, so both modes must
// take effect at once and gravity or damping cannot blur the difference.
TEST_F(PhysicsBodiesTest, VelocityChangeAddsTheSameWhateverTheMassAndImpulseDividesByIt) {
  struct Case {
    float mass;
    ForceMode mode;
    Vec3 push;
    Vec3 expect;
  };
  // The first three rows give the same push to masses from 0.05 to 80 and expect the same change.
  // The last divides by mass: an impulse of {4, 8, 0} on mass 4 gives {1, 2, 0}.
  const Case cases[] = {
      {0.05f, ForceMode::VelocityChange, {1, 2, 0}, {1, 2, 0}},
      {1, ForceMode::VelocityChange, {1, 2, 0}, {1, 2, 0}},
      {80, ForceMode::VelocityChange, {1, 2, 0}, {1, 2, 0}},
      {4, ForceMode::Impulse, {4, 8, 0}, {1, 2, 0}},
  };
  std::vector<Rigidbody*> bodies;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Placed 3 apart and high up, with no floor in the scene, so that no contact changes a
    // velocity during the half second that follows.
    Node* n = Cube(Numbered("C", static_cast<long long>(i)), {3.0f * i, 5, 0}, BodyKind::Dynamic);
    auto* rb = n->GetComponent<Rigidbody>();
    // Mass and gravity are plain fields and are set before Start, so the bodies enter the
    // simulation with these values.
    rb->mass = cases[i].mass;
    rb->useGravity = false;
    bodies.push_back(rb);
  }
  h.Start();
  h.Step();
  for (size_t i = 0; i < std::size(cases); ++i) {
    Vec3 before = bodies[i]->Velocity();
    bodies[i]->AddForce(cases[i].push, cases[i].mode);
    Vec3 dv = bodies[i]->Velocity() - before;
    EXPECT_NEAR(dv.x, cases[i].expect.x, 1e-4f) << "case " << i;
    EXPECT_NEAR(dv.y, cases[i].expect.y, 1e-4f) << "case " << i;
  }
  Vec3 start = bodies[0]->GetNode()->Position();
  // An upward speed of 2 for half a second covers about 1, so the 0.8 asked for below shows that
  // the changed velocity really moves the node.
  h.StepSeconds(0.5f);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_NEAR(bodies[i]->Velocity().y, cases[i].expect.y, 1e-3f) << "kept without gravity";
  EXPECT_GT(bodies[0]->GetNode()->Position().y - start.y, 0.8f);
}

TEST_F(PhysicsBodiesTest, RepeatedVelocityChangesAddUp) {
  Floor(0);
  auto* rb = Cube("Cube", {0, 0, 0}, BodyKind::Dynamic)->GetComponent<Rigidbody>();
  h.Start();
  h.StepSeconds(0.5f);
  // Three pushes of 5 make 15. They are read back before another step runs, so gravity has taken
  // nothing off yet; the tolerance covers what little speed the resting cube may have had.
  for (int i = 0; i < 3; ++i) rb->AddForce({0, 5, 0}, ForceMode::VelocityChange);
  EXPECT_NEAR(rb->Velocity().y, 15, 0.05f);
}

TEST_F(PhysicsBodiesTest, ForcesDoNotMoveKinematicBodies) {
  Node* n = Cube("Cube", {0, 1, 0}, BodyKind::Kinematic);
  auto* rb = n->GetComponent<Rigidbody>();
  h.Start();
  // Both ways of giving a body speed are tried, and the exact comparison below allows no drift at
  // all. There is no floor, so a body that took part as a dynamic one would fall as well.
  rb->AddForce({0, 5, 0}, ForceMode::VelocityChange);
  rb->SetVelocity({3, 0, 0});
  h.StepSeconds(0.5f);
  EXPECT_EQ(n->Position(), (Vec3{0, 1, 0}));
}

TEST_F(PhysicsBodiesTest, SwitchingKinematicKeepsTheBodyWhereItsNodeIs) {
  Floor(0);
  Node* cube = Cube("Cube", {0, 3, 0}, BodyKind::Dynamic);
  auto* rb = cube->GetComponent<Rigidbody>();
  h.Start();
  h.StepSeconds(0.3f);
  // Switched in mid-air, at about y 2.56 and falling at nearly 3 per second, so both the position
  // and the speed have something to lose. The check that y is above 1 makes sure the cube has not
  // landed.
  rb->SetIsKinematic(true);
  Vec3 held = cube->Position();
  EXPECT_GT(held.y, 1);
  h.StepSeconds(0.5f);
  EXPECT_EQ(cube->Position(), held) << "a kinematic body does not fall";
  EXPECT_NEAR(rb->Velocity().Length(), 0, 1e-4f);

  // Code moves it; the body follows, as a ray finds.
  cube->SetPosition({5, 2, 0});
  // Queries see the body and not the node, so a few frames must pass for the body to take over the
  // new place.
  h.Step(3);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({5, 10, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.node, cube);
  // The cube's top face is at 2 + 0.5 = 2.5, and the ray starts at 10, which leaves 7.5.
  EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);

  // Released, it falls from there, starting at rest.
  rb->SetIsKinematic(false);
  // The jump from the held place to {5, 2, 0} must not be taken for motion; otherwise the released
  // cube would shoot off sideways instead of dropping at x 5.
  EXPECT_NEAR(rb->Velocity().Length(), 0, 1e-4f);
  h.StepSeconds(2);
  EXPECT_NEAR(cube->Position().x, 5, 0.02f);
  EXPECT_NEAR(cube->Position().y, 0, 0.02f);
}

// As a column does over water and at pick-ups: a settled stack switched to
// kinematic and back again and again stays as it stands, each switch finding
// its contacts afresh, and a ray still meets its top where it is.
TEST_F(PhysicsBodiesTest, AStackSwitchedKinematicAndBackOftenStaysStacked) {
  Floor(0);
  std::vector<Node*> stack;
  for (int i = 0; i < 4; ++i)
    stack.push_back(
        Cube("Cube" + std::to_string(i), {0, 0.5f * static_cast<float>(i), 0}, BodyKind::Dynamic));
  h.Start();
  h.StepSeconds(1);
  std::vector<Vec3> settled;
  for (Node* n : stack) settled.push_back(n->Position());
  for (int round = 0; round < 12; ++round) {
    for (Node* n : stack) n->GetComponent<Rigidbody>()->SetIsKinematic(round % 2 == 0);
    h.Step(1 + round % 3);
  }
  for (Node* n : stack) n->GetComponent<Rigidbody>()->SetIsKinematic(false);
  h.StepSeconds(1);
  for (size_t i = 0; i < stack.size(); ++i) {
    EXPECT_NEAR(stack[i]->Position().y, settled[i].y, 0.02f) << stack[i]->Name();
    EXPECT_NEAR(stack[i]->Position().x, 0, 0.02f) << stack[i]->Name();
  }
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.node, stack.back());

  // Put aside by code and made kinematic at once: held there, where rays find it.
  stack.back()->SetPosition({3, 0.5f, 0});
  stack.back()->GetComponent<Rigidbody>()->SetIsKinematic(true);
  h.Step(2);
  ASSERT_TRUE(Physics::Raycast({3, 10, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.node, stack.back());
  EXPECT_NEAR(hit.distance, 9, 1e-3f);
}

TEST_F(PhysicsBodiesTest, MovingKinematicBodyPushesADynamicOne) {
  Floor(0);
  // The pusher's front face starts at x -1 and the cube's near face at -0.25, so it has to cross a
  // gap of 0.75 before they meet. Its underside is level with the floor's top.
  Node* pusher = Box("Pusher", {-1.5f, 0.5f, 0}, {1, 1, 1}, false);
  pusher->AddComponent<Rigidbody>()->SetIsKinematic(true);
  pusher->AddComponent<Slide>()->perFrame = {0.02f, 0, 0};
  Node* cube = Cube("Cube", {0, 0, 0}, BodyKind::Dynamic);
  h.Start();
  h.StepSeconds(2);
  EXPECT_GT(pusher->Position().x, 0.5f);
  // Half the pusher's width is 0.5, so the cube's centre must lie beyond the front face. Without
  // any overlap the distance would be 0.75; the rest is slack for the contact.
  EXPECT_GT(cube->Position().x, pusher->Position().x + 0.5f)
      << "the cube stays ahead of the pusher's face";
}

TEST_F(PhysicsBodiesTest, MovePositionTakesAKinematicBodyThereInTheNextStep) {
  Node* n = Cube("Cube", {0, 1, 0}, BodyKind::Kinematic);
  auto* rb = n->GetComponent<Rigidbody>();
  h.Start();
  h.Step();
  // For a kinematic body the target is kept for the simulation step and the node stays put until
  // then, unlike the dynamic case in the next test.
  rb->MovePosition({0, 4, 0});
  EXPECT_EQ(n->Position(), (Vec3{0, 1, 0})) << "not before the step";
  // Two frames, because a frame can pass without a fixed step: six frames hold five of them.
  h.Step(2);
  EXPECT_NEAR(n->Position().y, 4, 1e-4f);
}

TEST_F(PhysicsBodiesTest, MovePositionPlacesADynamicBodyKeepingItsVelocity) {
  Node* n = Cube("Cube", {0, 1, 0}, BodyKind::Dynamic);
  auto* rb = n->GetComponent<Rigidbody>();
  rb->useGravity = false;
  h.Start();
  rb->SetVelocity({1, 0, 0});
  h.Step();
  rb->MovePosition({0, 4, 0});
  // A dynamic body is placed at once, node included, with no step needed.
  EXPECT_EQ(n->Position(), (Vec3{0, 4, 0}));
  h.Step(6);  // five fixed steps
  EXPECT_NEAR(n->Position().y, 4, 1e-4f);
  // The move also put x back to 0, so what is measured is five steps of 0.02 s at the kept speed
  // of 1, which is 0.1.
  EXPECT_NEAR(n->Position().x, 0.1f, 1e-3f);
}

TEST_F(PhysicsBodiesTest, UseGravityAndFreezeRotationApplyWhileSimulated) {
  Node* n = Cube("Cube", {0, 5, 0}, BodyKind::Dynamic);
  auto* rb = n->GetComponent<Rigidbody>();
  rb->useGravity = false;
  rb->freezeRotation = true;
  h.Start();
  // Given a spin on purpose: the rotation below stays at identity because freezeRotation holds it,
  // not because nothing turned the cube.
  rb->SetAngularVelocity({0, 3, 0});
  h.StepSeconds(0.5f);
  EXPECT_NEAR(n->Position().y, 5, 1e-4f);
  EXPECT_LT(Quat::Angle(n->Rotation(), Quat{}), 0.01f);
  // Changed while the body is already in the world, so the field has to be honoured later than at
  // Start. Half a second of falling is about 1.2, well past the 0.5 asked for.
  rb->useGravity = true;
  h.StepSeconds(0.5f);
  EXPECT_LT(n->Position().y, 4.5f);
}

TEST_F(PhysicsBodiesTest, VelocityOfABodyIsKeptWhileItsNodeIsInactive) {
  Node* n = Cube("Cube", {0, 5, 0}, BodyKind::Dynamic);
  auto* rb = n->GetComponent<Rigidbody>();
  rb->useGravity = false;
  h.Start();
  rb->SetVelocity({2, 0, 0});
  h.Step();
  n->SetActive(false);
  // Deactivating takes the body out at once, without a step. The scene has no floor, so the cube
  // was the one body in it.
  EXPECT_EQ(World()->BodyCount(), 0u);
  Vec3 parked = n->Position();
  h.StepSeconds(0.5f);
  EXPECT_EQ(n->Position(), parked);
  n->SetActive(true);
  // The speed must survive the body leaving the world and coming back. At 2 per second the next
  // half second then covers 1 from the parked place.
  EXPECT_NEAR(rb->Velocity().x, 2, 1e-4f);
  h.StepSeconds(0.5f);
  EXPECT_NEAR(n->Position().x - parked.x, 1, 0.03f);
}

TEST_F(PhysicsBodiesTest, ReloadingASceneLeavesNoBodiesOrObjectsBehind) {
  // The builder makes its nodes in the scene it is handed, and not with the fixture's Cube and
  // Floor, which create theirs in the fixture's own scene.
  h.Rt().RegisterSceneBuilder("Pile", [](Scene& s) {
    Node* floor = s.CreateNode("Floor");
    floor->SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->size = {10, 1, 10};
    for (int i = 0; i < 5; ++i) {
      Node* c = s.CreateNode("Cube" + std::to_string(i));
      c->SetPosition({0, 1.0f + i, 0});
      c->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
      c->AddComponent<Rigidbody>();
    }
  });
  h.Rt().LoadSceneNow("Pile");
  h.Step(30);
  RuntimeStats first = h.Rt().Stats();
  // Five cubes and the floor: a collider without a Rigidbody counts as a body too.
  EXPECT_EQ(first.bodies, 6u);
  // Each reload is given the same 30 frames as the first load, so the counts are taken at like
  // moments. Three rounds let even one leftover per load add up to a difference.
  for (int i = 0; i < 3; ++i) {
    h.Rt().RequestLoad("Pile");
    h.Step(30);
  }
  RuntimeStats later = h.Rt().Stats();
  EXPECT_EQ(later.bodies, first.bodies);
  EXPECT_EQ(later.objects, first.objects);
}

TEST_F(PhysicsBodiesTest, BodiesKeptAcrossALoadGoOnInTheirNewScene) {
  Node* keeper = Cube("Keeper", {0, 20, 0}, BodyKind::Dynamic);
  Node* pad = Box("Pad", {0, -0.5f, 0}, {4, 1, 4}, false);
  // The next scene is built empty, so whatever is simulated there was carried over.
  h.Rt().RegisterSceneBuilder("Next", [](Scene&) {});
  h.Start();
  h.Rt().DontDestroyOnLoad(keeper);
  h.Rt().DontDestroyOnLoad(pad);
  h.Step(6);
  h.Rt().LoadSceneNow("Next");
  // Taken after the load, so the drop measured next happens entirely in the new scene.
  float y = keeper->Position().y;
  h.StepSeconds(0.5f);
  EXPECT_LT(keeper->Position().y, y - 0.5f) << "still simulated";
  // Falling 20 takes about 2 s, so this leaves time to land on the pad, whose top is at -0.5 + 0.5
  // = 0. Both a dynamic body and a static collider must have moved over for that.
  h.StepSeconds(3);
  EXPECT_NEAR(keeper->Position().y, 0, 0.03f) << "and still meets the pad";
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 30, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.node, keeper);
}

TEST_F(PhysicsBodiesTest, SceneFilesSetTheColliderAndBodyFields) {
  // Held and Loose start at the same height and differ in the fields under test: the kinematic one
  // must stay at exactly 2, while the other drops to the floor's top at 0, which takes about 0.64
  // s.
  h.SceneFromText(R"({"nodes": [
    {"name": "Floor", "position": [0, -0.5, 0],
     "components": [{"type": "BoxCollider", "size": [10, 1, 10]}]},
    {"name": "Held", "position": [0, 2, 0],
     "components": [{"type": "BoxCollider", "size": [0.5, 0.5, 0.5], "center": [0, 0.25, 0],
                     "isTrigger": true},
                    {"type": "Rigidbody", "isKinematic": true, "mass": 3}]},
    {"name": "Loose", "position": [2, 2, 0],
     "components": [{"type": "BoxCollider", "size": [0.5, 0.5, 0.5], "center": [0, 0.25, 0]},
                    {"type": "Rigidbody", "useGravity": true, "drag": 0}]}]})");
  h.Start();
  Node* held = h.Find("Held");
  auto* col = held->GetComponent<BoxCollider>();
  auto* rb = held->GetComponent<Rigidbody>();
  EXPECT_TRUE(col->IsTrigger());
  EXPECT_EQ(col->center, (Vec3{0, 0.25f, 0}));
  EXPECT_TRUE(rb->IsKinematic());
  EXPECT_EQ(rb->mass, 3);
  EXPECT_EQ(col->AttachedRigidbody(), rb);
  h.StepSeconds(1);
  EXPECT_EQ(held->Position().y, 2);
  EXPECT_NEAR(h.Find("Loose")->Position().y, 0, 0.03f);
}

}  // namespace

namespace {

// Counts the error lines still in the log that contain the text, so callers clear the log first to
// count from a known moment. They pass the node name with its quotes, which keeps one name from
// matching inside a longer one.
int ErrorsNaming(const std::string& what) {
  int n = 0;
  for (const LogLine& l : Log::Lines())
    if (l.level == LogLevel::Error && l.text.find(what) != std::string::npos) ++n;
  return n;
}

bool Finite(Vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Placements, sizes and inputs that Bullet cannot take (its broadphase tree
// is corrupted by them) are refused with an error; the world goes on.
TEST_F(PhysicsBodiesTest, NonFinitePlacementsSizesAndInputsAreRefusedNotGivenToBullet) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Floor(0);
  Node* good = Cube("Good", {0, 0.01f, 0}, BodyKind::Dynamic);
  Cube("High", {0, inf, 0}, BodyKind::Dynamic);
  // Finite, yet too far away: the limit is one of range and not just of infinities and NaN.
  // WideBox does the same with a size.
  Cube("Far", {2e6f, 0, 0}, BodyKind::Kinematic);
  Box("NaNBox", {3, 0, 0}, {nan, 1, 1}, false);
  Box("WideBox", {3, 0, 0}, {1e7f, 1, 1}, true);
  Cube("Squashed", {5, 0, 0}, BodyKind::None)->SetLocalScale({1, inf, 1});
  // Cleared just before Start, so the errors counted below come from bodies and colliders entering
  // the world.
  Log::Clear();
  h.Start();
  EXPECT_EQ(World()->BodyCount(), 2u) << "the floor and the good cube only";
  for (const char* name : {"\"High\"", "\"Far\"", "\"NaNBox\"", "\"WideBox\"", "\"Squashed\""})
    EXPECT_GE(ErrorsNaming(name), 1) << name;

  // A node moved out of reach keeps its body where it was.
  auto* rb = good->GetComponent<Rigidbody>();
  h.StepSeconds(0.5f);
  Log::Clear();
  good->SetPosition({nan, 0, 0});
  h.Step(3);
  EXPECT_GE(ErrorsNaming("\"Good\""), 1);
  EXPECT_TRUE(Finite(good->Position())) << "the body put its node back";
  // Inputs: velocities, forces and moves that are not finite.
  Log::Clear();
  rb->SetVelocity({0, nan, 0});
  rb->SetAngularVelocity({inf, 0, 0});
  rb->AddForce({0, 0, inf}, ForceMode::Impulse);
  rb->MovePosition({0, -inf, 0});
  EXPECT_EQ(ErrorsNaming("\"Good\""), 4);
  h.StepSeconds(0.5f);
  EXPECT_TRUE(Finite(good->Position())) << "the body never saw them";
  EXPECT_TRUE(Finite(rb->Velocity()));
  EXPECT_NEAR(good->Position().y, 0, 0.05f) << "it rests on the floor as before";
  // Rays from or along what is not finite hit nothing.
  RaycastHit hit;
  // The good ray comes first to show there is something to hit here, so the two misses after it
  // are due to their input.
  EXPECT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit));
  EXPECT_FALSE(Physics::Raycast({nan, 5, 0}, {0, -1, 0}, hit));
  EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -inf, 0}, hit));
}

// Moves during play that would give Bullet a box out of reach are refused each
// time, whatever part goes bad: the node, the box centre beyond reach with the
// node within it, or the box itself changed. What was in the world stays as it was.
TEST_F(PhysicsBodiesTest, MovesThatTakeABoxOutOfReachAreRefusedWhereverTheyGoBad) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // One way of spoiling a box during play. spoil runs on a node that is already in the world with
  // a good box.
  struct Case {
    const char* name;
    Vec3 centre;  // of the box, from the node
    std::function<void(Node*)> spoil;
  };
  const std::vector<Case> cases = {
      {"NodeFar",
       {0, 0.25f, 0},
       [](Node* n) {
         n->SetPosition({2e6f, 0, 0});
       }},
      {"NodeNaN",
       {0, 0.25f, 0},
       [nan](Node* n) {
         n->SetPosition({0, nan, 0});
       }},
      // The node stays within reach; its box centre, 40 to the side, does not.
      {"CentreFar",
       {40, 0.25f, 0},
       [](Node* n) {
         // 999990 + 40 = 1000030, so checking the node's position alone would let this one
         // through.
         n->SetPosition({999990, 0, 0});
       }},
      {"SizeNaN",
       {0, 0.25f, 0},
       [nan](Node* n) {
         // Writing the field does not tell the world anything; the small move after it makes the
         // world look at the collider again and meet the bad size.
         n->GetComponent<BoxCollider>()->size = {nan, 1, 1};
         n->SetPosition(n->Position() + Vec3{0, 0.5f, 0});
       }},
      {"ScaleInf",
       {0, 0.25f, 0},
       [inf](Node* n) {
         n->SetLocalScale({1, inf, 1});
       }},
  };
  struct Made {
    // Points into cases, which is const and outlives made, so the pointer stays good.
    const Case* c;
    Node* node;
    Vec3 ground;  // below the box centre
  };
  std::vector<Made> made;
  float x = 3;
  for (const Case& c : cases)
    for (BodyKind kind : {BodyKind::None, BodyKind::Kinematic}) {
      // Each case is run on a collider alone and on one with a kinematic body.
      std::string name = std::string(c.name) + (kind == BodyKind::None ? "Lone" : "Body");
      Node* n = Cube(name, {x, 0, 0}, kind);
      n->GetComponent<BoxCollider>()->center = c.centre;
      made.push_back({&c, n, {x + c.centre.x, 0, 0}});
      // 100 apart, so that even the boxes set 40 to the side are clear of their neighbours: the
      // nodes at 403 and 503 have their boxes at 443 and 543.
      x += 100;
    }
  h.Start();
  h.Step(2);
  const size_t bodies = World()->BodyCount();
  Log::Clear();
  // All are spoilt before the next step, so one refusal must not keep the others from being
  // handled.
  for (const Made& m : made) m.c->spoil(m.node);
  h.Step(2);
  EXPECT_EQ(World()->BodyCount(), bodies);
  for (const Made& m : made) {
    SCOPED_TRACE(m.node->Name());
    EXPECT_GE(ErrorsNaming("\"" + m.node->Name() + "\""), 1);
    RaycastHit hit;
    // Aimed at the old place of the box, not at the node: a refused move must leave the shape
    // there and still tied to its node.
    ASSERT_TRUE(Physics::Raycast(m.ground + Vec3{0, 5, 0}, {0, -1, 0}, hit)) << "left where it was";
    EXPECT_EQ(hit.node, m.node);
  }
}

}  // namespace

// A kinematic cube at rest since the load, however its body and collider came
// (the collider first, the body first, or one by one as a started scene
// attaches a stamped cube's), acts as its body through each change: rays and
// falling cubes meet it where its node is, it falls once simulated, and what is
// left of it after a part goes stays where it was.
TEST(PhysicsRestingBodyTest, AKinematicCubeAtRestSinceTheLoadActsAsItsBodyThroughEachChange) {
  enum class Order { ColliderFirst, BodyFirst, OneByOneOnceStarted };
  struct Case {
    const char* what;
    bool trigger;
    std::function<void(Node&)> change;
    float rayX;           // a ray straight down at this x meets ...
    const char* rayHits;  // ... this node first (nullptr: not checked)
    Vec3 heldAt;          // the cube's node after the change (y -100: fell through the floor)
    float probeY;         // a cube dropped at x 0 from height 4 ends here
    bool probeEnters;     // and is reported entering the held cube
  };
  auto body = [](Node& n) { return n.GetComponent<Rigidbody>(); };
  const Case cases[] = {
      {"left alone", false, [](Node&) {}, 0, "Held", {0, 2, 0}, 2.5f, false},
      {"moved by code",
       false,
       [](Node& n) {
         n.SetPosition({3, 2, 0});
       },
       3,
       "Held",
       {3, 2, 0},
       0,
       false},
      {"simulated",
       false,
       [&](Node& n) { body(n)->SetIsKinematic(false); },
       0,
       "Held",
       {0, 0, 0},
       0.5f,
       false},
      {"moved by MovePosition",
       false,
       [&](Node& n) {
         body(n)->MovePosition({-3, 2, 0});
       },
       -3,
       "Held",
       {-3, 2, 0},
       0,
       false},
      {"body disabled",
       false,
       [&](Node& n) { body(n)->SetEnabled(false); },
       0,
       "Held",
       {0, 2, 0},
       2.5f,
       false},
      {"collider disabled, then simulated",
       false,
       [&](Node& n) {
         n.GetComponent<BoxCollider>()->SetEnabled(false);
         body(n)->SetIsKinematic(false);
       },
       0,
       "Floor",
       {0, -100, 0},
       0,
       false},
      {"a trigger left alone", true, [](Node&) {}, 0, nullptr, {0, 2, 0}, 0, true},
      {"a trigger made solid",
       true,
       [](Node& n) { n.GetComponent<BoxCollider>()->SetIsTrigger(false); },
       0,
       "Held",
       {0, 2, 0},
       2.5f,
       false},
  };
  for (Order order : {Order::ColliderFirst, Order::BodyFirst, Order::OneByOneOnceStarted})
    for (const Case& c : cases) {
      const std::string what = std::string(c.what) + ", built " +
                               (order == Order::ColliderFirst ? "collider first"
                                : order == Order::BodyFirst   ? "body first"
                                                              : "one by one");
      PhysicsTestScene s;
      s.Floor(0);
      if (order == Order::OneByOneOnceStarted) s.h.Start();
      Node* held = s.scene.CreateNode("Held");
      held->SetPosition({0, 2, 0});
      // Made whole before it is attached: a started scene enables it at once.
      auto addBox = [](Node* n, bool trigger) {
        auto col = std::make_unique<BoxCollider>();
        col->size = {0.5f, 0.5f, 0.5f};
        col->center = {0, 0.25f, 0};
        col->isTrigger = trigger;
        n->AttachComponent(std::move(col), CallbackMaskOf<BoxCollider>());
      };
      auto addCollider = [&] { addBox(held, c.trigger); };
      if (order == Order::ColliderFirst) addCollider();
      held->AddComponent<Rigidbody>()->SetIsKinematic(true);
      if (order != Order::ColliderFirst) addCollider();
      auto* log = held->AddComponent<stilts::test::TriggerLog>();
      if (order != Order::OneByOneOnceStarted) s.h.Start();
      s.h.Step(3);
      c.change(*held);
      s.h.StepSeconds(2);
      if (c.heldAt.y < -50) {
        EXPECT_LT(held->Position().y, -5) << what;
      } else {
        EXPECT_NEAR(Vec3::Distance(held->Position(), c.heldAt), 0, 0.02f) << what;
      }
      RaycastHit hit;
      if (c.rayHits) {
        ASSERT_TRUE(Physics::Raycast({c.rayX, 10, 0}, {0, -1, 0}, hit)) << what;
        EXPECT_EQ(hit.node->Name(), c.rayHits) << what;
      }
      Node* probe = s.scene.CreateNode("Probe");
      probe->SetPosition({0, 4, 0});
      addBox(probe, false);
      probe->AddComponent<Rigidbody>();
      s.h.StepSeconds(2);
      EXPECT_NEAR(probe->Position().y, c.probeY, 0.03f) << what;
      const bool entered =
          std::find(log->entered.begin(), log->entered.end(), "Probe") != log->entered.end();
      EXPECT_EQ(entered, c.probeEnters) << what;
    }

  // A kinematic body with no collider at all joins shapeless at the first
  // step, and falls once simulated.
  PhysicsTestScene s;
  s.Floor(0);
  Node* bare = s.scene.CreateNode("Bare");
  bare->SetPosition({0, 2, 0});
  bare->AddComponent<Rigidbody>()->SetIsKinematic(true);
  s.h.Start();
  s.h.Step(3);
  EXPECT_EQ(bare->Position(), (Vec3{0, 2, 0}));
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.node->Name(), "Floor");
  bare->GetComponent<Rigidbody>()->SetIsKinematic(false);
  s.h.StepSeconds(0.5f);
  EXPECT_LT(bare->Position().y, 1);
}
