#include "player/AlignToHeading.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "game/BlockPicker.h"
#include "game/FollowTarget.h"
#include "game/SameBits.h"
#include "platform/core/Node.h"
#include "platform/services/Time.h"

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
  platform::Node* n = GetNode();
  const platform::Node* parent = n->RawParent();
  const Quat parentTurn = parent ? parent->Rotation() : Quat{};
  // The write would give the local rotation the node has: the same turn
  // under the same parent. It would still mark the node moved for the
  // physics step; left out only when that mark is already there, made in
  // this phase by what moves the node, with no step since.
  if (haveWrite_ && SameBits(turn_, writtenTurn_) && SameBits(parentTurn, writtenParent_) &&
      SameBits(n->LocalRotation(), writtenLocal_) && MovedThisPhase())
    return;
  n->SetRotation(turn_);
  writtenTurn_ = turn_;
  writtenParent_ = parentTurn;
  writtenLocal_ = n->LocalRotation();
  haveWrite_ = true;
}

bool AlignToHeading::MovedThisPhase() const {
  const platform::Node* n = GetNode();
  auto movesNode = [n](const platform::Component* c) {
    const platform::Node* at = c->GetNode();
    return at == n || n->IsDescendantOf(at);
  };
  // The picker places its node in fixed steps, the follower in updates.
  if (platform::Time::InFixedStep()) {
    const BlockPicker* p = picker_.Get();
    return p && p->PlacedThisPhase() && movesNode(p);
  }
  const FollowTarget* f = follow_.Get();
  return f && f->PlacedThisPhase() && movesNode(f);
}

void AlignToHeading::Start() {
  // The nearest of each on the way up.
  for (platform::Node* at = GetNode(); at; at = at->Parent()) {
    if (!follow_.Get())
      if (auto* f = at->GetComponent<FollowTarget>()) follow_ = platform::Ref<FollowTarget>(f);
    if (!picker_.Get())
      if (auto* p = at->GetComponent<BlockPicker>()) picker_ = platform::Ref<BlockPicker>(p);
  }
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
