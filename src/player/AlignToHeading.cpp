#include "player/AlignToHeading.h"

#include <cmath>

#include "platform/core/Node.h"

namespace stilts {

using platform::Quat;
using platform::Vec3;

void AlignToHeading::Align() {
  platform::Node* t = Target.Get();
  if (!t) return;
  Vec3 f = t->Forward();
  if (std::fabs(f.x) < 1e-6f && std::fabs(f.z) < 1e-6f) return;
  float yaw = std::atan2(f.x, f.z) * platform::kRad2Deg;
  GetNode()->SetRotation(Quat::Euler(0, yaw, 0));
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
