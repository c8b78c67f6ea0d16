#include "player/LegReach.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Node.h"

namespace stilts {

using platform::Quat;
using platform::Vec3;

namespace {

// The shortest turn that takes direction a to direction b (both unit length).
Quat FromTo(Vec3 a, Vec3 b) {
  Vec3 axis = Vec3::Cross(a, b);
  float s = axis.Length();
  float c = std::clamp(Vec3::Dot(a, b), -1.0f, 1.0f);
  if (s < 1e-6f) return {};  // parallel; a leg never points down through its foot
  return Quat::AngleAxis(std::atan2(s, c) * platform::kRad2Deg, axis / s);
}

}  // namespace

void LegReach::LateUpdate() {
  platform::Node* n = GetNode();
  platform::Node* leg = n->Parent();
  platform::Node* hip = Hip.Get();
  if (!leg || !hip || !(RestLength > 0)) return;
  Vec3 d = hip->TransformPoint(Socket) - leg->Position();
  float len = d.Length();
  if (len < 1e-4f) return;
  n->SetRotation(FromTo(leg->Up(), d / len) * leg->Rotation());
  float stretch = std::clamp(len / RestLength, 1 / MaxStretch, MaxStretch);
  n->SetLocalScale({1, stretch, 1});
}

void LegReach::Describe(platform::ComponentType<LegReach>& t) {
  t.Field("Hip", &LegReach::Hip);
  t.Field("Socket", &LegReach::Socket);
  t.Field("RestLength", &LegReach::RestLength);
  t.Field("MaxStretch", &LegReach::MaxStretch);
}

}  // namespace stilts
