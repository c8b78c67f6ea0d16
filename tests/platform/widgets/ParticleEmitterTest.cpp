// Particle emitters: a pool taken once, particles that fly out along their
// cone, fall and die, timed emission, and their own random sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Node.h"
#include "platform/services/RandomSource.h"
#include "platform/services/Time.h"
#include "platform/widgets/ParticleEmitter.h"
#include "platform/widgets/Widget.h"
#include "support/Harness.h"

using namespace platform;
using stilts::test::Harness;

namespace {

// Holds one emitter in a fresh scene, with gravity off and every life exactly one second. A test
// changes fields between construction and Start(), so the emitter starts with them already in
// place.
struct EmitterScene {
  Harness h;
  Node* node = nullptr;
  ParticleEmitter* e = nullptr;

  explicit EmitterScene(int capacity = 8) {
    Scene& s = h.NewScene();
    node = s.CreateNode("Emitter");
    e = node->AddComponent<ParticleEmitter>();
    e->capacity = capacity;
    e->gravity = {0, 0, 0};
    e->lifetime = {1, 1};
  }
  // Runs one frame after starting, so a test whose emitter bursts or has a rate begins with that
  // frame's particles already counted.
  void Start() {
    h.Start();
    h.Step();
  }
};

// Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN; the
// clamp keeps the angle a number.
float AngleBetween(Vec3 a, Vec3 b) {
  float c = Vec3::Dot(a.Normalized(), b.Normalized());
  return std::acos(std::clamp(c, -1.0f, 1.0f)) * kRad2Deg;
}

TEST(ParticleEmitterTest, ThePoolIsTakenOnceAndAFullPoolGivesItsOldestToTheNewest) {
  EmitterScene t(4);
  t.Start();
  const size_t room = t.e->PoolCapacity();
  ASSERT_EQ(room, 4u);
  // Three of the four slots fill here. The next three births find one free slot, so two old
  // particles give way and one stays.
  t.e->Emit({0, 0, 0}, Color{1, 0, 0, 1}, 3);
  t.h.Step(6);  // the first three are older now
  const ParticleEmitter::Particle* storage = &t.e->At(0);
  t.e->Emit({5, 0, 0}, Color{0, 1, 0, 1}, 3);
  EXPECT_EQ(t.e->LiveCount(), 4);
  EXPECT_EQ(t.e->PoolCapacity(), room);
  EXPECT_EQ(&t.e->At(0), storage) << "the pool moved: emitting allocated";
  int fresh = 0, old = 0;
  // No frame runs after the second Emit, so an age of exactly zero marks its particles.
  for (int i = 0; i < t.e->LiveCount(); ++i) (t.e->At(i).age == 0 ? fresh : old) += 1;
  EXPECT_EQ(fresh, 3);
  EXPECT_EQ(old, 1);
}

// Born one a frame, each its own colour: a full pool replaces them strictly
// oldest first, also after some have died and the pool was closed up.
TEST(ParticleEmitterTest, AFullPoolReplacesItsParticlesInTheOrderTheyWereBorn) {
  EmitterScene t(4);
  t.Start();
  // The red channel serves as a birth number, letting has() find a particle wherever it sits in
  // the pool.
  auto colour = [](int i) { return Color{static_cast<float>(i), 0, 0, 1}; };
  auto has = [&](int i) {
    for (int k = 0; k < t.e->LiveCount(); ++k)
      if (t.e->At(k).color.r == static_cast<float>(i)) return true;
    return false;
  };
  t.e->lifetime = {0.1f, 0.1f};  // the first dies soon
  t.e->Emit({0, 0, 0}, colour(1), 1);
  t.e->lifetime = {5, 5};
  // A frame passes before each birth, so 1 to 5 all differ in age. The pool is full at 4, and 5
  // must take the place of 1.
  for (int i = 2; i <= 5; ++i) {
    t.h.Step(1);
    t.e->Emit({0, 0, 0}, colour(i), 1);
  }
  // 1 was replaced by 5.
  EXPECT_FALSE(has(1));
  // No frame separates 5 from 6, so they are equally old and age alone could not order them.
  t.e->Emit({0, 0, 0}, colour(6), 1);
  EXPECT_FALSE(has(2)) << "the oldest left gives way";
  EXPECT_TRUE(has(3) && has(4) && has(5) && has(6));
  t.h.Step(1);  // closes the pool up in order of birth
  // The pool holds 3, 4, 5 and 6 here, so two births push out 3 and 4 and leave 5, 6, 7, 7.
  t.e->Emit({0, 0, 0}, colour(7), 2);
  EXPECT_FALSE(has(3));
  EXPECT_FALSE(has(4));
  EXPECT_TRUE(has(5) && has(6) && has(7));
  EXPECT_EQ(t.e->LiveCount(), 4);
  // A burst of a million leaves a pool-full of its own, none older.
  t.e->Emit({0, 0, 0}, colour(8), 1000000);
  EXPECT_EQ(t.e->LiveCount(), 4);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(t.e->At(k).color.r, 8.0f);
}

// A rate far past what the pool holds keeps a pool-full, and a huge one does
// not overflow the count of particles owed.
TEST(ParticleEmitterTest, ARateFarPastThePoolKeepsItFull) {
  // The second rate owes far more particles in a frame than an int can hold, and converting such a
  // float to int is undefined in C++.
  for (float rate : {1e6f, 1e30f}) {
    EmitterScene t(16);
    t.e->rate = rate;
    t.e->duration = -1;
    t.Start();
    t.h.Step(3);
    EXPECT_EQ(t.e->LiveCount(), 16) << rate;
  }
}

TEST(ParticleEmitterTest, ACapacityOutOfRangeIsHeldToTheLimits) {
  for (int asked : {-5, 0, ParticleEmitter::kMaxCapacity + 100}) {
    EmitterScene t(asked);
    t.Start();
    t.e->Emit(3);
    EXPECT_LE(t.e->PoolCapacity(), static_cast<size_t>(ParticleEmitter::kMaxCapacity)) << asked;
    // With no room, Emit must leave the pool empty; the oversized request still has room for all
    // three.
    EXPECT_EQ(t.e->LiveCount(), asked <= 0 ? 0 : 3) << asked;
  }
}

TEST(ParticleEmitterTest, ParticlesFallAndDieAtTheEndOfTheirLifeOnScaledTime) {
  EmitterScene t(16);
  t.e->gravity = {0, -10, 0};
  // With no starting speed, gravity alone can bring the height below 2.
  t.e->speed = {0, 0};
  t.e->lifetime = {0.5f, 0.5f};
  t.Start();
  t.e->Emit({0, 2, 0}, Color{1, 1, 1, 1}, 5);
  t.h.Step(6);
  ASSERT_EQ(t.e->LiveCount(), 5);
  const float y = t.e->At(0).position.y;
  EXPECT_LT(y, 2.0f);

  // The time scale is shared by the whole process, so it has to go back to 1 before later steps
  // and tests.
  Time::SetTimeScale(0);  // a paused game freezes them
  t.h.Step(60);
  EXPECT_EQ(t.e->LiveCount(), 5);
  EXPECT_FLOAT_EQ(t.e->At(0).position.y, y);
  Time::SetTimeScale(1);

  // Half a second on top of the six frames already lived carries every particle past its life,
  // whatever the rounding.
  t.h.StepSeconds(0.5f);
  EXPECT_EQ(t.e->LiveCount(), 0);
}

TEST(ParticleEmitterTest, VelocitiesStayInsideTheCone) {
  struct Case {
    ParticleEmitter::Space space;
    Vec3 direction;
    float spread;
  };
  // The direction {1, 0, 1} is not of unit length: used as it stands, a speed of 6 would come out
  // near 8.5 and break the upper bound below.
  const Case cases[] = {{ParticleEmitter::Space::World, {0, 1, 0}, 0},
                        {ParticleEmitter::Space::World, {0, 1, 0}, 30},
                        {ParticleEmitter::Space::World, {1, 0, 1}, 80},
                        {ParticleEmitter::Space::Screen, {0, 1, 0}, 25},
                        {ParticleEmitter::Space::Screen, {1, 0, 0}, 90}};
  for (const Case& c : cases) {
    EmitterScene t(200);
    t.e->space = c.space;
    t.e->direction = c.direction;
    t.e->spread = c.spread;
    t.e->speed = {3, 6};
    t.Start();
    t.e->Emit({0, 0, 0}, Color{1, 1, 1, 1}, 200);
    float widest = 0;
    for (int i = 0; i < t.e->LiveCount(); ++i) {
      const Vec3 v = t.e->At(i).velocity;
      EXPECT_GE(v.Length(), 3 - 1e-3f);
      EXPECT_LE(v.Length(), 6 + 1e-3f);
      if (c.space == ParticleEmitter::Space::Screen) {
        EXPECT_EQ(v.z, 0);
      }
      widest = std::max(widest, AngleBetween(v, c.direction));
    }
    // Near zero degrees acos magnifies rounding: a dot product short of 1 by 6e-8 already reads as
    // about 0.02 degrees, hence the slack.
    EXPECT_LE(widest, c.spread + 0.05f) << c.spread;
    // They fill the cone rather than all flying one way.
    if (c.spread > 0) {
      EXPECT_GT(widest, c.spread * 0.7f) << c.spread;
    }
  }
}

TEST(ParticleEmitterTest, EnablingBurstsAndPlaysForItsDuration) {
  EmitterScene t(200);
  t.e->burst = 10;
  t.e->rate = 30;
  t.e->duration = 1;
  // Lives outlast the whole test, so the live count equals the number of births.
  t.e->lifetime = {10, 10};
  t.Start();
  EXPECT_TRUE(t.e->Playing());
  t.h.StepSeconds(1.5f);
  EXPECT_FALSE(t.e->Playing());
  // The burst, then 30 a second for one second.
  EXPECT_NEAR(t.e->LiveCount(), 10 + 30, 1);
  const int after = t.e->LiveCount();
  t.h.StepSeconds(1);
  EXPECT_EQ(t.e->LiveCount(), after);

  // Each enable bursts again.
  t.node->SetActive(false);
  t.node->SetActive(true);
  // The particles from before the switch must survive it, and the pool of 200 has room for them
  // and the new burst.
  EXPECT_GE(t.e->LiveCount(), after + 10);
}

TEST(ParticleEmitterTest, EnabledEmittersAreListedForDrawing) {
  EmitterScene t;
  t.Start();
  auto listed = [&] {
    const auto& l = ParticleEmitter::EnabledEmitters();
    return std::find(l.begin(), l.end(), t.e) != l.end();
  };
  EXPECT_TRUE(listed());
  t.node->SetActive(false);
  EXPECT_FALSE(listed());
  t.node->SetActive(true);
  EXPECT_TRUE(listed());
}

TEST(ParticleEmitterTest, TheSameSeedGivesTheSameParticlesAndTheGameDrawsAreUntouched) {
  auto run = [](uint32_t seed, std::vector<Vec3>& out, int& draw) {
    EmitterScene t(20);
    t.e->seed = seed;
    // Without an extent every particle would be born at the same point, and seeds 7 and 8 could
    // not be told apart by position.
    t.e->extent = {1, 1, 1};
    t.Start();
    // Seeded after the start and just before Emit, so a single shared draw taken by the emitter
    // would change the number read next.
    RandomSource::Seed(42);
    t.e->Emit({0, 0, 0}, Color{1, 1, 1, 1}, 20);
    draw = RandomSource::Range(0, 1000000);
    out.clear();
    for (int i = 0; i < t.e->LiveCount(); ++i) out.push_back(t.e->At(i).position);
  };
  std::vector<Vec3> a, b, c;
  int da = 0, db = 0, dc = 0;
  run(7, a, da);
  run(7, b, db);
  run(8, c, dc);
  ASSERT_EQ(a.size(), 20u);
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]);
  EXPECT_NE(a[0], c[0]);
  RandomSource::Seed(42);
  const int untouched = RandomSource::Range(0, 1000000);
  EXPECT_EQ(da, untouched);
  EXPECT_EQ(dc, untouched);
}

TEST(ParticleEmitterTest, AScreenEmitterIsBornInsideItsRectangle) {
  EmitterScene t(100);
  t.e->space = ParticleEmitter::Space::Screen;
  t.e->anchorMin = {0, 0};
  t.e->anchorMax = {1, 0};
  t.e->size = {0, 20};
  t.e->position = {0, 10};  // a strip along the top edge, 0 to 20 pixels down
  t.Start();
  t.e->Emit(100);
  // If nothing were born, these starting values would stay and the width check at the end would
  // fail rather than pass on an empty pool.
  float minX = 1e9f, maxX = -1e9f;
  for (int i = 0; i < t.e->LiveCount(); ++i) {
    const Vec3 p = t.e->At(i).position;
    EXPECT_GE(p.y, 0);
    EXPECT_LE(p.y, 20);
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
  }
  EXPECT_GE(minX, 0);
  EXPECT_LE(maxX, Widget::kReferenceWidth);
  EXPECT_GT(maxX - minX, Widget::kReferenceWidth * 0.6f) << "spread along the whole strip";
}

TEST(ParticleEmitterTest, PaletteColoursAreDrawnFromTheList) {
  EmitterScene t(60);
  t.e->colors = {Color{1, 0, 0, 1}, Color{0, 0, 1, 1}};
  t.Start();
  t.e->Emit(60);
  int red = 0, blue = 0;
  for (int i = 0; i < t.e->LiveCount(); ++i) {
    const Color c = t.e->At(i).color;
    // A blend such as {0.5, 0, 0.5} counts as neither colour, so the sum of 60 shows each particle
    // took one entry whole.
    red += c.r == 1 && c.b == 0;
    blue += c.b == 1 && c.r == 0;
  }
  EXPECT_EQ(red + blue, 60);
  EXPECT_GT(red, 10);
  EXPECT_GT(blue, 10);
}

}  // namespace
