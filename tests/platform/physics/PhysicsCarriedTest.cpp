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
// kinematic trigger beside them (the foot), as the game builds its columns;
// with a twin, the other foot's column stands against it (legs together).
struct Column : PhysicsTestScene {
  Node* column = nullptr;
  Node* twin = nullptr;
  std::vector<Node*> cubes, twinCubes;

  explicit Column(bool withTwin = false) {
    Floor(0, {40, 1, 40});
    column = Build("Column", 0, cubes);
    if (withTwin) twin = Build("Twin", 0.5f, twinCubes);
    h.Start();
  }
  Node* Build(const std::string& name, float z, std::vector<Node*>& out) {
    Node* n = scene.CreateNode(name);
    n->SetPosition({0, 0, z});
    for (int i = 0; i < 3; ++i) {
      Node* c = Cube(name + "Cube" + std::to_string(i), {0, 0.5f * static_cast<float>(i), z},
                     BodyKind::Dynamic, false, n);
      c->GetComponent<Rigidbody>()->freezeRotation = true;
      out.push_back(c);
    }
    Cube(name + "Foot", {0, 0.25f, z}, BodyKind::Kinematic, true, n);
    return n;
  }
  // Moves the column, and its twin beside it.
  void MoveBy(float x) {
    for (Node* n : {column, twin})
      if (n) n->SetPosition(n->Position() + Vec3{x, 0, 0});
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
      MoveBy(perFrame);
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

// A wall takes the bottom cubes out of walking columns and leaves them where
// they stood; the cubes above rest on them until the columns walk on. The
// columns move once a frame, after the frame's fixed steps, so the longer the
// frames, the more steps those cubes rest before they are carried off into
// the air. Whatever the frames (steady, or as a busy machine gives them), and
// for a column alone or two side by side, they fall to the floor; they do not
// hang where the cubes under them were.
TEST(PhysicsCarriedTest, CubesCarriedOffWhatTheyRestedOnFallWhateverTheFrames) {
  const float kSpeed = 5;  // the runner's
  const std::vector<std::vector<float>> frames = {{1 / 60.0f},
                                                  {1 / 30.0f},
                                                  {0.05f},
                                                  {0.1f},
                                                  {0.09f, 0.1f, 0.02f},
                                                  {0.1f, 0.015f},
                                                  {0.08f, 0.1f, 0.1f, 0.016f},
                                                  {0.07f, 0.12f, 0.03f}};
  for (bool twin : {false, true}) {
    for (const std::vector<float>& pattern : frames) {
      std::string name;
      for (float f : pattern) name += std::to_string(f) + " ";
      SCOPED_TRACE((twin ? "two columns, frames of " : "one column, frames of ") + name + "s");
      Column s(twin);
      s.Walk(40);
      ASSERT_EQ(s.CarriedCount(), 3);
      s.cubes[0]->SetParent(nullptr);
      if (twin) s.twinCubes[0]->SetParent(nullptr);
      size_t i = 0;
      for (float t = 0; t < 1.5f; ++i) {
        const float dt = pattern[i % pattern.size()];
        s.h.Step(1, dt);
        s.MoveBy(kSpeed * dt);
        t += dt;
      }
      for (const std::vector<Node*>* c : {&s.cubes, &s.twinCubes}) {
        if (c->empty()) continue;
        EXPECT_NEAR((*c)[1]->Position().y, 0.0f, 0.02f) << "the lower one stands on the floor";
        EXPECT_NEAR((*c)[2]->Position().y, 0.5f, 0.02f);
      }
    }
  }
}

}  // namespace
