// Ray casts through the broadphase, ray-against-box, and collider bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PhysicsTestScene.h"
#include "platform/core/Layers.h"
#include "platform/physics/Physics.h"
#include "support/Numbered.h"

using namespace platform;
using stilts::test::BodyKind;
using stilts::test::Numbered;
using stilts::test::PhysicsTestScene;

namespace {

// Builds small scenes of box colliders and checks what Physics::Raycast reports against distances
// worked out by hand. The fixture inherits the scene helpers, so each TEST_F gets a harness h and
// a scene of its own. The ray tests create their nodes, start the harness and step it before the
// first cast. Bounds is checked separately, because the last test uses WorldBounds and
// IntersectRay on every box as its reference for the broadphase.
class PhysicsQueriesTest : public ::testing::Test, public PhysicsTestScene {};

constexpr Vec3 kDown{0, -1, 0};

TEST_F(PhysicsQueriesTest, DefaultRaysPassThroughIgnoreRaycastAndReportDistanceAndNode) {
  Node* road = Floor(0, {10, 1, 10}, "Road");
  // The pivot is at the cube's bottom, so it fills y 0 to 0.5. The first ray starts at y 0.1,
  // inside it, and must still report the road 0.1 below.
  Node* cube = Cube("Cube", {0, 0, 0}, BodyKind::Kinematic, true);
  cube->SetLayer(Layers::NameToLayer("Ignore Raycast"));
  h.Start();
  h.Step();

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0.1f, 0}, kDown, hit)) << "from inside the cube, as feet do";
  EXPECT_EQ(hit.node, road);
  EXPECT_EQ(hit.collider, road->GetComponent<Collider>());
  EXPECT_NEAR(hit.distance, 0.1f, 1e-5f);
  EXPECT_NEAR(hit.point.y, 0, 1e-5f);
  EXPECT_NEAR(hit.normal.y, 1, 1e-5f);

  // Far above: unbounded by default; a bound shorter than the way misses.
  ASSERT_TRUE(Physics::Raycast({0, 500, 0}, kDown, hit));
  EXPECT_NEAR(hit.distance, 500, 1e-2f);
  EXPECT_FALSE(Physics::Raycast({0, 500, 0}, kDown, hit, 499));

  // With every layer selected the cube is in the way.
  ASSERT_TRUE(Physics::Raycast({0, 3, 0}, kDown, hit, Physics::kInfinity, ~0u));
  EXPECT_EQ(hit.node, cube);
  // From y 3 down to the cube's top at 0.5 is 2.5.
  EXPECT_NEAR(hit.distance, 2.5f, 1e-5f);
}

TEST_F(PhysicsQueriesTest, RaysHitTriggersAndNearestFirstAndTellTheLayer) {
  Floor(0, {10, 1, 10}, "Road");
  // The water fills y 0 to 1, so a ray from y 10 meets its top after 9, and the road under it
  // after 10.
  Node* water = Box("Water", {3, 0.5f, 0}, {2, 1, 2}, true);
  water->SetLayer(Layers::NameToLayer("Water"));
  h.Start();
  h.Step();
  RaycastHit hit;
  // Distances are in world units, not multiples of the direction: with a direction of length 2 the
  // answer stays 9, not 4.5.
  ASSERT_TRUE(Physics::Raycast({3, 10, 0}, {0, -2, 0}, hit)) << "direction need not be unit";
  EXPECT_EQ(hit.node, water);
  EXPECT_EQ(hit.node->Layer(), Layers::kWater);
  EXPECT_NEAR(hit.distance, 9, 1e-4f);
  // Selecting no layer finds nothing; leaving out Water finds the road under it.
  EXPECT_FALSE(Physics::Raycast({3, 10, 0}, kDown, hit, Physics::kInfinity, 0u));
  ASSERT_TRUE(
      Physics::Raycast({3, 10, 0}, kDown, hit, Physics::kInfinity, ~(1u << Layers::kWater)));
  EXPECT_EQ(hit.node->Name(), "Road");
  EXPECT_NEAR(hit.distance, 10, 1e-4f);
}

TEST_F(PhysicsQueriesTest, RaysMissDisabledInactiveAndNothing) {
  Node* a = Box("A", {0, 0, 0}, {1, 1, 1}, false);
  // B lies straight below A, so the same downward ray reaches it once A no longer counts.
  Node* b = Box("B", {0, -3, 0}, {1, 1, 1}, false);
  h.Start();
  h.Step();
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, 0, 0}, hit)) << "no direction";
  EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, 1, 0}, hit)) << "pointing away";
  // No step runs between these changes and the casts, so a query has to respect the enabled and
  // active state at once.
  a->GetComponent<Collider>()->SetEnabled(false);
  ASSERT_TRUE(Physics::Raycast({0, 5, 0}, kDown, hit));
  EXPECT_EQ(hit.node, b);
  b->SetActive(false);
  EXPECT_FALSE(Physics::Raycast({0, 5, 0}, kDown, hit));
}

TEST_F(PhysicsQueriesTest, RaysFindBodiesWhereTheSimulationPutThem) {
  Floor(0);
  Node* cube = Cube("Cube", {2, 4, 0}, BodyKind::Dynamic);
  h.Start();
  // Two seconds let the cube drop from y 4 and settle on the floor. Its top then rests near 0.5,
  // which is 4.5 below the ray's start; the wide tolerance leaves room for the solver's resting
  // height.
  h.StepSeconds(2);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({2, 5, 0}, kDown, hit));
  EXPECT_EQ(hit.node, cube);
  EXPECT_NEAR(hit.distance, 4.5f, 0.02f);
}

TEST_F(PhysicsQueriesTest, RaysMeetRotatedAndScaledBoxesAtTheirFaces) {
  Node* box = Box("Box", {0, 0, 0}, {1, 1, 1}, false);
  // Turned by 45 degrees, the unit box points a vertical edge at the ray. That edge is half a
  // diagonal from the centre, about 0.707, so the hit comes at about 4.293 instead of 4.5.
  box->SetEulerAngles({0, 45, 0});
  Node* wide = Box("Wide", {0, 0, 10}, {1, 1, 1}, false);
  // Scaling x by 4 puts the left face at x -2, which is 3 from the ray's start at -5.
  wide->SetLocalScale({4, 1, 1});
  h.Start();
  h.Step();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({-5, 0, 0}, {1, 0, 0}, hit));
  EXPECT_EQ(hit.node, box);
  EXPECT_NEAR(hit.distance, 5 - std::sqrt(0.5f), 1e-4f) << "meets the corner edge";
  ASSERT_TRUE(Physics::Raycast({-5, 0, 10}, {1, 0, 0}, hit));
  EXPECT_NEAR(hit.distance, 3, 1e-4f);
  EXPECT_NEAR(hit.normal.x, -1, 1e-4f);
}

TEST(BoundsTest, IntersectRayIsASlabTestFromTheOriginOn) {
  // The second value holds half sizes, so this box runs from -1 to 1 on each axis.
  const Bounds box{{0, 0, 0}, {1, 1, 1}};
  struct Case {
    const char* what;
    Vec3 origin, dir;
    bool hits;
    float distance;
  };
  // A ray hits when the stretches it spends inside each slab share a point. In "diagonal past it"
  // the ray leaves the y slab at x -1.5 but enters the x slab only at x -1, so it misses.
  const Case cases[] = {
      {"straight at a face", {-5, 0, 0}, {1, 0, 0}, true, 4},
      {"non-unit direction", {-5, 0, 0}, {3, 0, 0}, true, 4},
      {"from inside", {0.5f, 0, 0}, {1, 0, 0}, true, 0},
      {"box behind", {5, 0, 0}, {1, 0, 0}, false, 0},
      {"parallel outside the slab", {-5, 2, 0}, {1, 0, 0}, false, 0},
      {"parallel inside the slab", {-5, 0.9f, 0.9f}, {1, 0, 0}, true, 4},
      {"diagonal at a corner", {-2, -2, 0}, {1, 1, 0}, true, std::sqrt(2.0f)},
      {"diagonal past it", {-2, 0, 0}, {1, 2, 0}, false, 0},
      {"no direction, outside", {3, 0, 0}, {0, 0, 0}, false, 0},
  };
  for (const Case& c : cases) {
    float d = -1;
    EXPECT_EQ(box.IntersectRay({c.origin, c.dir}, d), c.hits) << c.what;
    // The distance is compared only for hits; the zeros in the missing rows are fillers.
    if (c.hits) {
      EXPECT_NEAR(d, c.distance, 1e-5f) << c.what;
    }
  }
  // Points on the surface count as contained.
  EXPECT_TRUE(box.Contains({1, 1, 1}));
  EXPECT_FALSE(box.Contains({1.01f, 0, 0}));
}

TEST_F(PhysicsQueriesTest, WorldBoundsCoverTheTurnedAndScaledBox) {
  Node* parent = scene.CreateNode("Parent");
  parent->SetPosition({10, 0, 0});
  parent->SetLocalScale({2, 2, 2});
  Node* n = scene.CreateNode("Box", parent);
  n->SetLocalEulerAngles({0, 90, 0});
  auto* c = n->AddComponent<BoxCollider>();
  c->size = {1, 2, 3};
  c->center = {0, 1, 0};
  // The parent doubles the size to 2, 4, 6, giving half sizes 1, 2, 3, and the quarter turn swaps
  // x and z. The local centre at y 1 lands at y 2. The harness is never started, so the bounds
  // must come from the transforms alone.
  Bounds b = c->WorldBounds();
  EXPECT_NEAR(b.center.x, 10, 1e-5f);
  EXPECT_NEAR(b.center.y, 2, 1e-5f);
  EXPECT_NEAR(b.center.z, 0, 1e-5f);
  EXPECT_NEAR(b.extents.x, 3, 1e-5f) << "the depth turned into the width";
  EXPECT_NEAR(b.extents.y, 2, 1e-5f);
  EXPECT_NEAR(b.extents.z, 1, 1e-5f);

  n->SetLocalEulerAngles({0, 45, 0});
  b = c->WorldBounds();
  // At 45 degrees both half sizes, 1 and 3, add to each horizontal axis by a factor of about
  // 0.707, giving about 2.83.
  EXPECT_NEAR(b.extents.x, (1 + 3) * std::sqrt(0.5f), 1e-4f);
  EXPECT_NEAR(b.extents.z, (1 + 3) * std::sqrt(0.5f), 1e-4f);
}

// The world follows only nodes that moved; a collider that leaves and comes back,
// or goes away in the frame it moved, must neither be lost nor leave anything behind.
TEST_F(PhysicsQueriesTest, RaysFindCollidersThatMovedWhileAwayAndForgetDestroyedOnes) {
  Node* parent = scene.CreateNode("Parent");
  Node* wall = Box("Wall", {0, 0, 0}, {1, 1, 1}, false);
  wall->SetParent(parent);
  Node* doomed = Box("Doomed", {5, 0, 0}, {1, 1, 1}, false);
  h.Start();
  h.Step();
  // The boxes stand well apart, so the x of a downward ray is enough to tell which one is there.
  auto hitAt = [](float x) {
    RaycastHit hit;
    return Physics::Raycast({x, 5, 0}, kDown, hit) ? hit.node : nullptr;
  };
  ASSERT_EQ(hitAt(0), wall);

  wall->GetComponent<Collider>()->SetEnabled(false);
  parent->SetPosition({10, 0, 0});  // moves the wall through its parent while it is away
  // This step passes while the collider is off, so enabling it later must pick up the new place
  // without a further move.
  h.Step();
  wall->GetComponent<Collider>()->SetEnabled(true);
  h.Step();
  EXPECT_EQ(hitAt(0), nullptr);
  EXPECT_EQ(hitAt(10), wall);
  parent->SetPosition({20, 0, 0});
  h.Step();
  EXPECT_EQ(hitAt(10), nullptr);
  EXPECT_EQ(hitAt(20), wall) << "followed again after coming back";

  // Moved and destroyed with no step in between: neither the old place at 5 nor the new one at 6
  // may keep a box.
  doomed->SetPosition({6, 0, 0});
  h.Rt().Destroy(doomed);
  h.Step(2);
  EXPECT_EQ(hitAt(5), nullptr);
  EXPECT_EQ(hitAt(6), nullptr);
  EXPECT_EQ(hitAt(20), wall);
}

// Rays along an axis and short ones look only at the boxes their own bounds
// reach; the rest walk the broadphase. Every kind finds, among resting and
// moving boxes alike, the box a test of every box finds first, at its distance.
TEST_F(PhysicsQueriesTest, EveryKindOfRayMeetsTheNearestBoxATestOfEveryBoxFinds) {
  std::vector<Node*> boxes;
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 8; ++k) {
      // Heights vary from 0 to 1.8 in steps of 0.3; for i 1 and k 1, 8 % 7 gives 0.3. The boxes
      // are never turned, so their world bounds match their shape and can serve as an exact
      // reference.
      const float y = 0.3f * static_cast<float>((i * 3 + k * 5) % 7);
      boxes.push_back(Cube(Numbered("Box", i * 8 + k), {0.8f * i, y, 0.8f * k},
                           (i + k) % 3 == 0 ? BodyKind::Kinematic : BodyKind::None));
    }
  h.Start();
  h.Step(2);
  // Moved by code: these are among the moving objects for a while.
  for (size_t i = 0; i < boxes.size(); i += 5)
    boxes[i]->SetPosition(boxes[i]->Position() + Vec3{0.1f, 0.2f, 0.05f});
  h.Step(2);

  struct Kind {
    const char* what;
    Vec3 direction;
    float length;
  };
  const Kind kinds[] = {
      {"down", {0, -1, 0}, Physics::kInfinity},
      {"down, short", {0, -1, 0}, 0.6f},
      {"along x", {1, 0, 0}, Physics::kInfinity},
      {"along -z, bounded", {0, 0, -1}, 2.5f},
      {"slanted, short", {0.6f, -0.7f, 0.3f}, 0.9f},
      {"slanted, bounded", {0.6f, -0.7f, 0.3f}, 4},
      {"slanted, unbounded", {-0.5f, -0.4f, 0.8f}, Physics::kInfinity},
  };
  // A fixed seed gives the same origins on every run. The multiplication wraps as unsigned
  // arithmetic, and the upper 24 bits are used, which a float holds exactly.
  uint32_t seed = 12345;
  auto next = [&seed](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  int hits = 0, checked = 0;
  for (int r = 0; r < 300; ++r) {
    // Braces evaluate their items from left to right, so x, y and z take their numbers in a fixed
    // order.
    const Vec3 origin{next(-1.5f, 7.5f), next(-0.5f, 3.5f), next(-1.5f, 7.5f)};
    bool inside = false;
    for (Node* b : boxes)
      inside = inside || b->GetComponent<BoxCollider>()->WorldBounds().Contains(origin);
    // Starts inside a box are left out, so the comparison does not depend on how a cast treats a
    // collider it begins in.
    if (inside) continue;
    for (const Kind& k : kinds) {
      Node* nearest = nullptr;
      // Starting from the ray's length makes one comparison do two jobs: it drops boxes out of
      // reach and keeps the nearest of the rest.
      float best = k.length;
      for (Node* b : boxes) {
        float d = 0;
        if (b->GetComponent<BoxCollider>()->WorldBounds().IntersectRay({origin, k.direction}, d) &&
            d <= best) {
          best = d;
          nearest = b;
        }
      }
      RaycastHit hit;
      const bool found = Physics::Raycast(origin, k.direction, hit, k.length);
      ++checked;
      ASSERT_EQ(found, nearest != nullptr)
          << k.what << " from " << origin.x << " " << origin.y << " " << origin.z;
      if (!found) continue;
      ++hits;
      EXPECT_EQ(hit.node, nearest) << k.what;
      EXPECT_NEAR(hit.distance, best, 1e-4f) << k.what;
    }
  }
  // Enough rays of every kind meet a box for the comparison to mean something.
  EXPECT_GT(hits, checked / 10);
  // Some rays must miss as well, or the agreement on finding nothing would go untested.
  EXPECT_LT(hits, checked);
}

}  // namespace
