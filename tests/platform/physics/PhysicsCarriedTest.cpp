// A settled stack of simulated cubes under a moving parent sleeps while the
// parent carries it, and wakes for anything that changes about it.
#include <gtest/gtest.h>

#include <functional>

#include "PhysicsTestScene.h"

using namespace platform;
using stilts::test::BodyKind;
using stilts::test::PhysicsTestScene;

namespace {

// A column node with three simulated cubes stacked on the floor and a
// kinematic trigger beside them (the foot), as the game builds its columns.
struct Column : PhysicsTestScene {
  Node* column = nullptr;
  std::vector<Node*> cubes;

  Column() {
    Floor(0, {40, 1, 40});
    column = scene.CreateNode("Column");
    for (int i = 0; i < 3; ++i) {
      Node* c = Cube("Cube" + std::to_string(i), {0, 0.5f * static_cast<float>(i), 0},
                     BodyKind::Dynamic, false, column);
      c->GetComponent<Rigidbody>()->freezeRotation = true;
      cubes.push_back(c);
    }
    Cube("Foot", {0, 0.25f, 0}, BodyKind::Kinematic, true, column);
    h.Start();
  }
  Rigidbody* Body(int i) const { return cubes[static_cast<size_t>(i)]->GetComponent<Rigidbody>(); }
  int CarriedCount() {
    int n = 0;
    for (int i = 0; i < 3; ++i) n += World()->Carried(Body(i)) ? 1 : 0;
    return n;
  }
  // The column walks along x, one step of its own each frame.
  void Walk(int frames, float perFrame = 0.08f) {
    for (int f = 0; f < frames; ++f) {
      Vec3 p = column->Position();
      column->SetPosition({p.x + perFrame, p.y, p.z});
      h.Step();
    }
  }
};

TEST(PhysicsCarriedTest, ASettledStackIsCarriedExactlyWithItsWalkingParent) {
  Column s;
  s.Walk(40);  // settles while walking
  ASSERT_EQ(s.CarriedCount(), 3)
      << "the stack and only the stack sleeps; the foot is no reason not to";
  std::vector<Vec3> local;
  for (Node* c : s.cubes) local.push_back(c->LocalPosition());
  s.Walk(120);
  EXPECT_EQ(s.CarriedCount(), 3);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(s.cubes[i]->LocalPosition(), local[i])
        << "carried cubes keep their place in the column";
    EXPECT_NEAR(s.cubes[i]->Position().x, s.column->Position().x, 1e-4f);
    EXPECT_NEAR(s.cubes[i]->Position().y, 0.5f * static_cast<float>(i), 0.02f);
  }
  // Rays and overlaps see them where their nodes are.
  RaycastHit hit;
  Vec3 top = s.cubes[2]->Position();
  EXPECT_TRUE(s.World()->Raycast(top + Vec3{0, 3, 0}, {0, -1, 0}, hit, 10, ~0u));
  EXPECT_NEAR(hit.point.y, top.y + 0.5f, 0.02f);
}

TEST(PhysicsCarriedTest, AnythingThatChangesAboutTheStackWakesIt) {
  struct Case {
    const char* what;
    std::function<void(Column&)> change;
  };
  const Case cases[] = {
      {"a cube placed by code",
       [](Column& s) {
         s.cubes[2]->SetPosition(s.cubes[2]->Position() + Vec3{0, 0.3f, 0});
       }},
      {"the bottom cube leaves the column", [](Column& s) { s.cubes[0]->SetParent(nullptr); }},
      {"a cube made kinematic", [](Column& s) { s.Body(1)->SetIsKinematic(true); }},
      {"a push",
       [](Column& s) {
         s.Body(2)->AddForce({0, 0, 3}, ForceMode::VelocityChange);
       }},
      {"a velocity set",
       [](Column& s) {
         s.Body(0)->SetVelocity({1, 0, 0});
       }},
      {"another simulated cube joins the column",
       [](Column& s) {
         Node* c = s.Cube("Newcomer", {0, 0, 0}, BodyKind::Dynamic, false, s.column);
         c->SetLocalPosition({0, 1.5f, 0});
       }},
      {"a cube dropped onto the top",
       [](Column& s) {
         s.Cube("Falling", s.cubes[2]->Position() + Vec3{0, 1.0f, 0}, BodyKind::Dynamic);
       }},
      {"the floor ends under it",
       [](Column& s) {
         s.column->SetPosition({30, 0, 0});
       }},
  };
  for (const Case& c : cases) {
    Column s;
    s.Walk(40);
    ASSERT_EQ(s.CarriedCount(), 3) << c.what;
    c.change(s);
    s.Walk(2);
    EXPECT_EQ(s.CarriedCount(), 0) << c.what << ": the whole group wakes";
  }
}

TEST(PhysicsCarriedTest, AWokenStackIsSimulatedAgain) {
  {
    Column s;  // walked off the floor's end: it falls
    s.Walk(40);
    ASSERT_EQ(s.CarriedCount(), 3);
    s.column->SetPosition({30, 0, 0});
    s.Walk(60, 0);
    EXPECT_LT(s.cubes[0]->Position().y, -2.0f);
    EXPECT_LT(s.cubes[2]->Position().y, -1.0f);
  }
  {
    Column s;  // the bottom cube taken out from under the others: they drop onto the floor
    s.Walk(40);
    s.cubes[0]->SetParent(nullptr);
    s.cubes[0]->SetPosition({5, 0, 5});
    s.Walk(60, 0);
    EXPECT_NEAR(s.cubes[1]->Position().y, 0.0f, 0.02f);
    EXPECT_NEAR(s.cubes[2]->Position().y, 0.5f, 0.02f);
    s.Walk(60);
    EXPECT_EQ(s.CarriedCount(), 2) << "settled again, the two left sleep again";
  }
}

}  // namespace
