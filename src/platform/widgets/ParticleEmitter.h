// A pool of short-lived particles, declared in scene content: small boxes in
// the world, or flat pieces on the screen drawn with the widgets in node
// order (so a panel's later children cover them). It is a widget so that it
// takes its place in that order; on the screen its rectangle is where
// particles are born, in the world the rectangle is unused. The pool is taken once,
// when the emitter wakes; emitting and moving particles never allocate, and
// a full pool gives its oldest particle to the newest. Particles live on
// scaled time, so a paused game freezes them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Math.h"
#include "platform/widgets/Widget.h"

namespace platform {

template <class T>
class ComponentType;

class ParticleEmitter : public Widget {
 public:
  // World: scene units, y up. Screen: reference pixels of the canvas, y down.
  enum class Space { World, Screen };
  static constexpr int kMaxCapacity = 4096;

  struct Particle {
    Vec3 position;
    Vec3 velocity;
    Color color;
    float size = 0;
    float age = 0;
    float life = 1;
    float angle = 0;  // degrees
    float spin = 0;   // degrees per second
    // 0 when born, 1 when it dies.
    float Progress() const { return life > 0 ? age / life : 1; }
  };

  ParticleEmitter() { look_ = Look::Particles; }

  Space space = Space::World;
  int capacity = 64;
  Vec3 extent{};            // half size of the box particles are born in
  Vec3 direction{0, 1, 0};  // middle of the cone they fly out along
  float spread = 45;        // half angle of that cone, degrees
  Vec2 speed{2, 4};         // range, units (or reference pixels) per second
  Vec2 lifetime{0.4f, 0.7f};
  Vec2 particleSize{0.08f, 0.14f};  // range of edge lengths
  Vec2 spinRange{0, 0};             // degrees per second, either way
  Vec3 gravity{0, -9.8f, 0};
  float drag = 0;             // share of the speed lost per second
  std::vector<Color> colors;  // drawn at random when no colour is given
  int burst = 0;              // particles emitted each time it is enabled
  float rate = 0;             // particles per second while it plays
  float duration = 0;         // seconds it plays once enabled; below 0 for ever
  uint32_t seed = 1;

  // At the node (a screen emitter: anywhere in its rectangle).
  void Emit(int count);
  void Emit(Vec3 at, int count);
  void Emit(Vec3 at, Color color, int count);
  void Clear();
  // Starts (or stops) the timed emission of rate particles per second.
  void Play();
  void Stop();
  bool Playing() const { return playLeft_ != 0; }

  int LiveCount() const { return static_cast<int>(particles_.size()); }
  const Particle& At(int i) const { return particles_[static_cast<size_t>(i)]; }
  // Room in the pool: the storage taken when the emitter woke.
  size_t PoolCapacity() const { return particles_.capacity(); }

  // Enabled emitters, in the order they were enabled: what the front end draws.
  static const std::vector<ParticleEmitter*>& EnabledEmitters();

  static void Describe(ComponentType<ParticleEmitter>& t);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  float Random01();
  float RandomIn(Vec2 range) { return range.x + (range.y - range.x) * Random01(); }
  Vec3 EmitPoint(Vec3& halfExtent) const;
  Color PaletteColor();
  void EmitOne(Vec3 at, Vec3 halfExtent, Color color);
  Particle& NewParticle();
  int Surviving(int count) const;
  void Advance(float dt);

  std::vector<Particle> particles_;
  size_t oldest_ = 0;  // while the pool is full: where the oldest is (a ring)
  uint32_t state_ = 1;
  float playLeft_ = 0;  // seconds of emission left; below 0 for ever
  float owed_ = 0;      // particles due but not yet emitted
};

}  // namespace platform
