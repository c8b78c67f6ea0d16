// Trigger enter: once per overlap, to both nodes, from the broadphase pairs of Bullet.
#include <gtest/gtest.h>

#include "PhysicsTestScene.h"
#include "platform/physics/Physics.h"

using namespace platform;
using stilts::test::BodyKind;
using stilts::test::PhysicsTestScene;
using stilts::test::TriggerLog;

namespace {

using Names = std::vector<std::string>;

class PhysicsTriggersTest : public ::testing::Test, public PhysicsTestScene {
 protected:
  // A 2x2x2 trigger zone at the origin and a kinematic cube that code moves.
  void MakeZoneAndMover(bool zoneTrigger = true, bool moverTrigger = false) {
    zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, zoneTrigger);
    mover = Cube("Mover", {-5, -0.25f, 0}, BodyKind::Kinematic, moverTrigger);
    zoneLog = zone->AddComponent<TriggerLog>();
    moverLog = mover->AddComponent<TriggerLog>();
  }
  void MoveTo(float x, int frames = 6) {
    mover->SetPosition({x, -0.25f, 0});
    h.Step(frames);
  }

  Node* zone = nullptr;
  Node* mover = nullptr;
  TriggerLog* zoneLog = nullptr;
  TriggerLog* moverLog = nullptr;
};

TEST_F(PhysicsTriggersTest, EnterIsReportedOnceToBothNodesUntilThePairSeparates) {
  MakeZoneAndMover();
  h.Start();
  h.Step(6);
  EXPECT_TRUE(zoneLog->entered.empty());

  MoveTo(0, 30);  // stays inside for many steps
  EXPECT_EQ(zoneLog->entered, Names{"Mover"});
  EXPECT_EQ(moverLog->entered, Names{"Zone"});

  MoveTo(0.5f);  // moving about inside is still the same overlap
  EXPECT_EQ(zoneLog->entered.size(), 1u);

  MoveTo(5);
  MoveTo(0);
  EXPECT_EQ(zoneLog->entered, (Names{"Mover", "Mover"})) << "a new overlap after separating";
  EXPECT_EQ(moverLog->entered.size(), 2u);
}

TEST(PhysicsTriggerPairsTest, OnlyPairsWithATriggerAndARealOverlapEnter) {
  struct Case {
    const char* what;
    bool zoneTrigger, moverTrigger;
    float x;  // mover placement
    size_t expect;
  };
  const Case cases[] = {
      {"trigger zone, solid mover", true, false, 0, 1},
      {"solid step, trigger foot", false, true, 0, 1},
      {"both triggers (foot and track cube)", true, true, 0, 1},
      {"both solid", false, false, 0, 0},
      {"faces touching only", true, false, 1.25f, 0},
      {"just overlapping", true, false, 1.2f, 1},
  };
  for (const Case& c : cases) {
    PhysicsTestScene fresh;
    Node* z = fresh.Box("Zone", {0, 0, 0}, {2, 2, 2}, c.zoneTrigger);
    Node* m = fresh.Cube("Mover", {-5, -0.25f, 0}, BodyKind::Kinematic, c.moverTrigger);
    auto* log = z->AddComponent<TriggerLog>();
    fresh.h.Start();
    fresh.h.Step(3);
    m->SetPosition({c.x, -0.25f, 0});
    fresh.h.Step(6);
    EXPECT_EQ(log->entered.size(), c.expect) << c.what;
  }
}

// A long thin bar, turned, and a cube beside it or off its end: centres far
// closer than the boxes' long sides, or within the balls around them, while
// the boxes themselves are apart or only just overlap.
TEST(PhysicsTriggerPairsTest, ALongTurnedBarAndACubeOverlapOnlyWhereTheirBoxesDo) {
  struct Case {
    const char* what;
    Vec3 offset;  // cube centre from the bar's, in the bar's axes
    size_t expect;
  };
  const Case cases[] = {
      {"beside the bar, 0.1 apart", {0.5f, 0, 0.45f}, 0},
      {"beside the bar, 0.05 in", {0.5f, 0, 0.3f}, 1},
      {"beside the bar, faces touching", {0.5f, 0, 0.35f}, 0},
      {"off its end, 0.05 apart", {2.3f, 0, 0}, 0},
      {"off its end, 0.05 in", {2.2f, 0, 0}, 1},
      {"at a corner, apart", {2.2f, 0, 0.4f}, 0},
      {"deep inside", {0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    PhysicsTestScene fresh;
    const Quat turn = Quat::Euler({0, 30, 0});
    Node* bar = fresh.Box("Bar", {1, 0, 2}, {4, 0.2f, 0.2f}, true);
    bar->SetRotation(turn);
    Node* m = fresh.Cube("Mover", {-5, -0.25f, -5}, BodyKind::Kinematic);
    m->SetRotation(turn);
    auto* log = bar->AddComponent<TriggerLog>();
    fresh.h.Start();
    fresh.h.Step(3);
    m->SetPosition(Vec3{1, 0, 2} + turn * c.offset + Vec3{0, -0.25f, 0});
    fresh.h.Step(6);
    EXPECT_EQ(log->entered.size(), c.expect) << c.what;
  }
}

TEST_F(PhysicsTriggersTest, ASimulatedBodyFallingIntoAStaticTriggerEntersIt) {
  Floor(0);
  Node* zone = Box("Water", {0, 0.5f, 0}, {4, 1, 4}, true);
  auto* log = zone->AddComponent<TriggerLog>();
  Cube("Cube", {0, 4, 0}, BodyKind::Dynamic);
  h.Start();
  h.StepSeconds(0.5f);
  EXPECT_TRUE(log->entered.empty());
  h.StepSeconds(1.5f);
  EXPECT_EQ(log->entered, Names{"Cube"}) << "resting inside it is one overlap";
}

TEST_F(PhysicsTriggersTest, DisabledCollidersAndInactiveNodesTakeNoPart) {
  MakeZoneAndMover();
  h.Start();
  zone->GetComponent<BoxCollider>()->SetEnabled(false);
  MoveTo(0);
  MoveTo(5);
  zone->GetComponent<BoxCollider>()->SetEnabled(true);
  mover->SetActive(false);
  MoveTo(0);
  EXPECT_TRUE(zoneLog->entered.empty());

  // Back in play while overlapping: that is a new overlap.
  mover->SetActive(true);
  h.Step(6);
  EXPECT_EQ(zoneLog->entered, Names{"Mover"});
}

TEST_F(PhysicsTriggersTest, DisablingAColliderEndsItsOverlap) {
  MakeZoneAndMover();
  h.Start();
  MoveTo(0);
  auto* col = mover->GetComponent<BoxCollider>();
  col->SetEnabled(false);
  h.Step(6);
  col->SetEnabled(true);
  h.Step(6);
  EXPECT_EQ(zoneLog->entered.size(), 2u);
}

TEST_F(PhysicsTriggersTest, BecomingSolidOrDynamicInsideATriggerIsNotANewEnter) {
  // A picked-up cube under the foot turns solid and loses its kinematic flag.
  MakeZoneAndMover(true, true);
  h.Start();
  MoveTo(0);
  ASSERT_EQ(zoneLog->entered.size(), 1u);
  mover->GetComponent<BoxCollider>()->SetIsTrigger(false);
  auto* rb = mover->GetComponent<Rigidbody>();
  rb->useGravity = false;
  rb->SetIsKinematic(false);
  h.Step(6);
  rb->SetIsKinematic(true);
  rb->SetIsKinematic(false);
  h.Step(6);
  EXPECT_EQ(zoneLog->entered.size(), 1u);
  EXPECT_EQ(moverLog->entered.size(), 1u);
}

TEST_F(PhysicsTriggersTest, TurningIntoATriggerInsideASolidBoxIsAnEnter) {
  MakeZoneAndMover(false, false);
  h.Start();
  MoveTo(0, 2);
  ASSERT_TRUE(zoneLog->entered.empty()) << "two solid boxes make no trigger contact";
  mover->GetComponent<BoxCollider>()->SetIsTrigger(true);
  h.Step(2);
  EXPECT_EQ(zoneLog->entered, Names{"Mover"});
  EXPECT_EQ(moverLog->entered, Names{"Zone"});
}

// Disables every collider it meets, as the game's handlers switch volumes off.
class Disarm : public Component {
 public:
  int calls = 0;
  void OnTriggerEnter(Collider& other) override {
    ++calls;
    other.SetEnabled(false);
    GetNode()->GetComponent<Collider>()->SetIsTrigger(false);
  }
};

TEST_F(PhysicsTriggersTest, ContactsOfOneStepAreAllDeliveredWhateverTheHandlersChange) {
  Node* zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
  auto* disarm = zone->AddComponent<Disarm>();
  Node* a = Cube("A", {-5, -0.25f, 0}, BodyKind::Kinematic);
  Node* b = Cube("B", {5, -0.25f, 0}, BodyKind::Kinematic);
  auto* logA = a->AddComponent<TriggerLog>();
  auto* logB = b->AddComponent<TriggerLog>();
  h.Start();
  h.Step(3);
  a->SetPosition({-0.3f, -0.25f, 0});
  b->SetPosition({0.3f, -0.25f, 0});
  h.Step(6);
  EXPECT_EQ(disarm->calls, 2) << "both entered in the same step";
  EXPECT_EQ(logA->entered, Names{"Zone"});
  EXPECT_EQ(logB->entered, Names{"Zone"});
  h.Step(6);
  EXPECT_EQ(disarm->calls, 2);
}

TEST_F(PhysicsTriggersTest, DisabledComponentsHearNothing) {
  MakeZoneAndMover();
  h.Start();
  zoneLog->SetEnabled(false);
  MoveTo(0);
  EXPECT_TRUE(zoneLog->entered.empty());
  EXPECT_EQ(moverLog->entered, Names{"Zone"});
}

TEST_F(PhysicsTriggersTest, AFootCarriedByItsColumnMeetsCubesLyingOnTheTrack) {
  // The foot is a kinematic trigger under a column node that code moves; the
  // track cubes are kinematic triggers that never move.
  Floor(0);
  Node* column = scene.CreateNode("Column");
  Node* foot = Cube("Foot", {0, 0.05f, 0}, BodyKind::Kinematic, true, column);
  auto* log = foot->AddComponent<TriggerLog>();
  for (int i = 0; i < 4; ++i)
    Cube("Track" + std::to_string(i), {0, 0, 2.0f + i}, BodyKind::Kinematic, true);
  h.Start();
  for (int frame = 0; frame < 240; ++frame) {
    column->SetPosition(column->Position() + Vec3{0, 0, 0.03f});
    h.Step();
  }
  EXPECT_EQ(log->entered, (Names{"Track0", "Track1", "Track2", "Track3"}));
  EXPECT_EQ(World()->BodyCount(), 6u);
}

}  // namespace

// Moved objects go back to rest once still; two resting objects are no longer
// paired by the broadphase, yet their overlap must neither end nor enter again.
TEST_F(PhysicsTriggersTest, OverlapsOfObjectsThatCameToRestGoOnUntilOneMovesAwayOrIsDisabled) {
  MakeZoneAndMover();
  h.Start();
  h.Step(3);
  zone->SetPosition({0.1f, 0, 0});  // both have moved since the load
  MoveTo(0, 40);                    // and then stay still for many steps
  EXPECT_EQ(zoneLog->entered, Names{"Mover"});

  zone->SetPosition({0.2f, 0, 0});  // waking one of them is not a new overlap
  h.Step(40);
  mover->SetPosition({0.1f, -0.25f, 0});
  h.Step(40);
  EXPECT_EQ(zoneLog->entered.size(), 1u);

  auto* col = zone->GetComponent<BoxCollider>();
  col->SetEnabled(false);
  h.Step(3);
  col->SetEnabled(true);
  h.Step(3);
  EXPECT_EQ(zoneLog->entered, (Names{"Mover", "Mover"})) << "disabling ended the resting overlap";

  h.Step(40);
  zone->SetPosition({10, 0, 0});
  h.Step(40);
  zone->SetPosition({0, 0, 0});
  h.Step(3);
  EXPECT_EQ(zoneLog->entered.size(), 3u) << "moving away ended it";
}

namespace {

// A game cube as the prefab has it: the body is on the node before its collider.
Node* PrefabCube(PhysicsTestScene& s, const std::string& name, Vec3 at) {
  Node* n = s.scene.CreateNode(name);
  n->SetPosition(at);
  n->AddComponent<Rigidbody>()->SetIsKinematic(true);
  auto* c = n->AddComponent<BoxCollider>();
  c->size = {0.5f, 0.5f, 0.5f};
  c->center = {0, 0.25f, 0};
  c->isTrigger = true;
  return n;
}

}  // namespace

// A long track loaded at once joins the broadphase in one batch, out of track
// order: every cube must still be there for rays and for a foot that walks the
// row, and cubes changed or dropped before the first step must count as changed.
TEST_F(PhysicsTriggersTest, ALongTrackLoadedAtOnceIsWholeForRaysAndForAWalkingFoot) {
  constexpr int kCubes = 300;
  Floor(0, {4, 1, 400});
  Node* column = scene.CreateNode("Column");
  Node* foot = Cube("Foot", {0, 0.05f, 0}, BodyKind::Kinematic, true, column);
  auto* log = foot->AddComponent<TriggerLog>();
  std::vector<Node*> cubes;
  for (int i = 0; i < kCubes; ++i)
    cubes.push_back(PrefabCube(*this, "Track" + std::to_string(i), {0, 0, 1.0f + i}));
  h.Start();
  // Before the first step: one cube leaves, one becomes solid (no enter), one is switched off.
  h.Scene().Find("Track7")->SetActive(false);
  cubes[8]->GetComponent<BoxCollider>()->SetIsTrigger(false);
  cubes[9]->GetComponent<BoxCollider>()->SetEnabled(false);
  EXPECT_EQ(World()->BodyCount(), static_cast<size_t>(kCubes + 1))
      << "the floor, the foot and the cubes but one; the switched-off collider leaves its body";

  RaycastHit hit;
  for (int i = 0; i < kCubes; ++i) {
    bool there = i != 7 && i != 9;
    bool found = Physics::Raycast({0, 5, 1.0f + i}, {0, -1, 0}, hit);
    ASSERT_TRUE(found);
    EXPECT_EQ(hit.node == cubes[static_cast<size_t>(i)], there) << "cube " << i;
  }

  Names expected;
  for (int i = 0; i < kCubes; ++i)
    if (i != 7 && i != 9) expected.push_back("Track" + std::to_string(i));
  for (int frame = 0; frame < (kCubes + 2) * 10; ++frame) {
    column->SetPosition(column->Position() + Vec3{0, 0, 0.1f});
    h.Step();
  }
  EXPECT_EQ(log->entered, expected);
}
