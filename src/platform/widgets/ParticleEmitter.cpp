#include "platform/widgets/ParticleEmitter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/core/Node.h"
#include "platform/services/Time.h"
#include "platform/widgets/WidgetFields.h"

namespace platform {

namespace {

std::vector<ParticleEmitter*>& EnabledList() {
  static std::vector<ParticleEmitter*> list = [] {
    std::vector<ParticleEmitter*> v;
    v.reserve(32);  // enabling one during play must not allocate
    return v;
  }();
  return list;
}

// Any unit vector not parallel to d, made perpendicular to it.
Vec3 Perpendicular(Vec3 d) {
  Vec3 a = std::fabs(d.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
  return Vec3::Cross(d, a).Normalized();
}

}  // namespace

const std::vector<ParticleEmitter*>& ParticleEmitter::EnabledEmitters() {
  return EnabledList();
}

void ParticleEmitter::Awake() {
  // Clamped before the cast below, where a negative capacity would become a huge size_t.
  capacity = std::clamp(capacity, 0, kMaxCapacity);
  particles_.reserve(static_cast<size_t>(capacity));
  // xorshift maps zero to zero for ever, so a seed of 0 is replaced by 1.
  state_ = seed ? seed : 1;
}

void ParticleEmitter::OnEnable() {
  Widget::OnEnable();
  EnabledList().push_back(this);
  if (burst > 0) Emit(burst);
  if (duration != 0 && rate > 0) Play();
}

void ParticleEmitter::OnDisable() {
  Widget::OnDisable();
  auto& list = EnabledList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // Live particles stay in the pool; only the timed emission ends.
  playLeft_ = 0;
}

void ParticleEmitter::Play() {
  // Zero in playLeft_ means stopped, so a duration of 0 is raised to a sliver and a negative one
  // becomes the endless mark -1.
  playLeft_ = duration < 0 ? -1.0f : std::max(duration, 1e-6f);
  owed_ = 0;
}

void ParticleEmitter::Stop() {
  playLeft_ = 0;
  owed_ = 0;
}

void ParticleEmitter::Clear() {
  particles_.clear();
  oldest_ = 0;
}

float ParticleEmitter::Random01() {
  // xorshift32: the emitter's own sequence, so effects never disturb the
  // game's random draws.
  uint32_t x = state_;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  state_ = x;
  // The top 24 bits fit a float exactly, so the result is at least 0 and stays below 1.
  return static_cast<float>(x >> 8) / 16777216.0f;
}

Vec3 ParticleEmitter::EmitPoint(Vec3& halfExtent) const {
  halfExtent = extent;
  Node* n = GetNode();
  if (space == Space::World) return n ? n->Position() : Vec3{};
  Rect r = ScreenRect();
  float s = Widget::CanvasScale();
  if (s <= 0) s = 1;
  // ScreenRect is in real pixels, particles in reference pixels: at scale 2, x 100 and w 200 give
  // a centre of 100 and add 50 to the half width.
  halfExtent.x += r.w / s / 2;
  halfExtent.y += r.h / s / 2;
  return {(r.x + r.w / 2) / s, (r.y + r.h / 2) / s, 0};
}

ParticleEmitter::Particle& ParticleEmitter::NewParticle() {
  if (particles_.size() < particles_.capacity()) return particles_.emplace_back();
  // Full: the oldest gives way. The pool is a ring in order of birth from
  // oldest_ on, so that is one step, however large the pool or the burst.
  Particle& p = particles_[oldest_];
  oldest_ = (oldest_ + 1) % particles_.size();
  p = Particle{};
  return p;
}

int ParticleEmitter::Surviving(int count) const {
  // Of a burst larger than the pool only the last pool-full would remain:
  // the ones before would be replaced within the same call.
  const auto room = static_cast<int64_t>(particles_.capacity());
  return static_cast<int>(std::min<int64_t>(count, room));
}

Color ParticleEmitter::PaletteColor() {
  if (colors.empty()) return {1, 1, 1, 1};
  size_t i = static_cast<size_t>(Random01() * static_cast<float>(colors.size()));
  return colors[std::min(i, colors.size() - 1)];
}

void ParticleEmitter::Emit(int count) {
  Vec3 half;
  Vec3 at = EmitPoint(half);
  for (int i = Surviving(count); i > 0; --i) EmitOne(at, half, PaletteColor());
}

void ParticleEmitter::Emit(Vec3 at, int count) {
  for (int i = Surviving(count); i > 0; --i) EmitOne(at, extent, PaletteColor());
}

void ParticleEmitter::Emit(Vec3 at, Color color, int count) {
  for (int i = Surviving(count); i > 0; --i) EmitOne(at, extent, color);
}

void ParticleEmitter::EmitOne(Vec3 at, Vec3 half, Color color) {
  if (particles_.capacity() == 0) return;
  Vec3 dir = direction.SqrLength() > 1e-12f ? direction.Normalized() : Vec3{0, 1, 0};
  const float cone = std::clamp(spread, 0.0f, 180.0f) * kDeg2Rad;
  Particle& p = NewParticle();
  p.position = at + Vec3{half.x * (Random01() * 2 - 1), half.y * (Random01() * 2 - 1),
                         half.z * (Random01() * 2 - 1)};
  Vec3 v;
  if (space == Space::Screen) {
    // In the picture's plane: the direction turned by up to the spread either way.
    float a = (Random01() * 2 - 1) * cone;
    float ca = std::cos(a), sa = std::sin(a);
    v = Vec3{dir.x * ca - dir.y * sa, dir.x * sa + dir.y * ca, 0};
  } else {
    // Uniform over the cap of the cone.
    float cosT = 1 - Random01() * (1 - std::cos(cone));
    // With a spread of 60 degrees cosT runs from 1 towards 0.5. The max keeps rounding from
    // handing sqrt a negative number.
    float sinT = std::sqrt(std::max(0.0f, 1 - cosT * cosT));
    float phi = Random01() * 2 * kPi;
    Vec3 u = Perpendicular(dir);
    Vec3 w = Vec3::Cross(dir, u);
    v = dir * cosT + (u * std::cos(phi) + w * std::sin(phi)) * sinT;
  }
  p.velocity = v * RandomIn(speed);
  p.color = color;
  p.size = RandomIn(particleSize);
  p.age = 0;
  p.life = std::max(RandomIn(lifetime), 1e-3f);
  p.angle = Random01() * 360;
  p.spin = RandomIn(spinRange) * (Random01() < 0.5f ? -1.0f : 1.0f);
}

void ParticleEmitter::Advance(float dt) {
  const float keep = std::max(0.0f, 1 - drag * dt);
  // Back to oldest-first from the start, then the living closed up in order.
  if (oldest_ != 0) {
    std::rotate(particles_.begin(), particles_.begin() + static_cast<std::ptrdiff_t>(oldest_),
                particles_.end());
    oldest_ = 0;
  }
  size_t kept = 0;
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle p = particles_[i];
    p.age += dt;
    if (p.age >= p.life) continue;
    p.velocity = (p.velocity + gravity * dt) * keep;
    p.position = p.position + p.velocity * dt;
    p.angle += p.spin * dt;
    particles_[kept++] = p;
  }
  particles_.resize(kept);
}

void ParticleEmitter::Update() {
  const float dt = Time::DeltaTime();
  if (dt <= 0) return;
  if (playLeft_ != 0 && rate > 0) {
    float span = playLeft_ > 0 ? std::min(dt, playLeft_) : dt;
    owed_ += rate * span;
    // More than a pool-full owed would only replace itself (and must not overflow the count).
    owed_ = std::min(owed_, static_cast<float>(particles_.capacity()) + 1);
    int n = static_cast<int>(owed_);
    owed_ -= static_cast<float>(n);
    if (n > 0) Emit(n);
    if (playLeft_ > 0) playLeft_ = std::max(0.0f, playLeft_ - dt);
  }
  if (!particles_.empty()) Advance(dt);
}

void ParticleEmitter::Describe(ComponentType<ParticleEmitter>& t) {
  DescribeWidgetFields(t);
  t.Field("space", &ParticleEmitter::space)
      .Field("capacity", &ParticleEmitter::capacity)
      .Field("extent", &ParticleEmitter::extent)
      .Field("direction", &ParticleEmitter::direction)
      .Field("spread", &ParticleEmitter::spread)
      .Field("speed", &ParticleEmitter::speed)
      .Field("lifetime", &ParticleEmitter::lifetime)
      .Field("particleSize", &ParticleEmitter::particleSize)
      .Field("spin", &ParticleEmitter::spinRange)
      .Field("gravity", &ParticleEmitter::gravity)
      .Field("drag", &ParticleEmitter::drag)
      .Field("colors", &ParticleEmitter::colors)
      .Field("burst", &ParticleEmitter::burst)
      .Field("rate", &ParticleEmitter::rate)
      .Field("duration", &ParticleEmitter::duration)
      .Field("seed", &ParticleEmitter::seed);
}

}  // namespace platform
