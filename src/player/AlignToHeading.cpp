#include "player/AlignToHeading.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/core/Node.h"

namespace stilts {

namespace {
// The bits of a float (the browser build's library has no std::bit_cast).
uint32_t Bits(float v) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}
}  // namespace

using platform::Quat;
using platform::Vec3;

void AlignToHeading::Align() {
  platform::Node* t = Target.Get();
  if (!t) return;
  Vec3 f = t->Forward();
  if (std::fabs(f.x) < 1e-6f && std::fabs(f.z) < 1e-6f) return;
  // The heading changes in bends only: the turn is worked out again when the
  // target's forward axis changed, to the bit.
  const uint32_t fx = Bits(f.x), fz = Bits(f.z);
  if (!haveTurn_ || fx != forwardX_ || fz != forwardZ_) {
    float yaw = std::atan2(f.x, f.z) * platform::kRad2Deg;
    turn_ = Quat::Euler(0, yaw, 0);
    forwardX_ = fx;
    forwardZ_ = fz;
    haveTurn_ = true;
  }
  GetNode()->SetRotation(turn_);
}

void AlignToHeading::Start() {
  Align();
}
void AlignToHeading::FixedUpdate() {
  Align();
}
void AlignToHeading::Update() {
  Align();
}

void AlignToHeading::Describe(platform::ComponentType<AlignToHeading>& t) {
  t.Field("Target", &AlignToHeading::Target);
}

}  // namespace stilts
