#include "platform/anim/BipedIK.h"

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Node.h"

namespace platform {

void IKEffector::Describe(RecordType<IKEffector>& t) {
  t.Field("bone", &IKEffector::bone)
      .Field("target", &IKEffector::target)
      .Field("positionWeight", &IKEffector::positionWeight)
      .Field("maintainRelativePositionWeight", &IKEffector::maintainRelativePositionWeight);
}

namespace {

enum { kBody, kLeftHand, kRightHand, kLeftFoot, kRightFoot, kCount };

void PlaceAt(Node* n, Vec3 p) {
  // Untouched bones keep their version, so bodies on them stay asleep.
  if ((n->Position() - p).SqrLength() > 1e-12f) n->SetPosition(p);
}

}  // namespace

void BipedIK::OnAnimatorIK() {
  IKEffector* fx[kCount] = {&bodyEffector, &leftHandEffector, &rightHandEffector, &leftFootEffector,
                            &rightFootEffector};
  Node* bones[kCount];
  Vec3 pose[kCount];

  // Back to the animated pose: whatever moved a bone since our last write is
  // the animation (or code) working on top of that pose.
  for (int i = 0; i < kCount; ++i) {
    const Ref<Node>& bone = fx[i]->bone;
    Node* b = bone.Get();
    bones[i] = b;
    BoneMemo& m = memo_[i];
    if (!b) {
      m.bone.Reset();
      continue;
    }
    Vec3 local = b->LocalPosition();
    // The same handle is the same live bone: no second lookup.
    const bool same = m.bone == bone;
    Vec3 animated = same ? local - m.written + m.animated : local;
    if (!same) m.bone = bone;
    m.animated = animated;
    if (local != animated) b->SetLocalPosition(animated);
  }
  for (int i = 0; i < kCount; ++i)
    if (bones[i]) pose[i] = bones[i]->Position();

  auto targetOf = [&](int i, Vec3 fallback) {
    Node* t = fx[i]->target.Get();
    return t ? t->Position() : fallback;
  };

  // The body first: the hands may hang from it.
  Vec3 bodyShift{};
  if (Node* b = bones[kBody]) {
    Vec3 to =
        Vec3::Lerp(pose[kBody], targetOf(kBody, pose[kBody]), Clamp01(bodyEffector.positionWeight));
    bodyShift = to - pose[kBody];
    PlaceAt(b, to);
  }
  for (int i : {kLeftHand, kRightHand}) {
    if (!bones[i]) continue;
    Vec3 base = pose[i] + bodyShift * Clamp01(fx[i]->maintainRelativePositionWeight);
    PlaceAt(bones[i], Vec3::Lerp(base, targetOf(i, base), Clamp01(fx[i]->positionWeight)));
  }
  for (int i : {kLeftFoot, kRightFoot}) {
    if (!bones[i]) continue;
    PlaceAt(bones[i], Vec3::Lerp(pose[i], targetOf(i, pose[i]), Clamp01(fx[i]->positionWeight)));
  }
  for (int i = 0; i < kCount; ++i)
    if (bones[i]) memo_[i].written = bones[i]->LocalPosition();
}

void BipedIK::OnDisable() {
  // Leave the bones in their animated pose.
  for (BoneMemo& m : memo_) {
    if (Node* b = m.bone.Get())
      if (b->LocalPosition() == m.written) b->SetLocalPosition(m.animated);
    m.bone.Reset();
  }
}

void BipedIK::Describe(ComponentType<BipedIK>& t) {
  t.Field("bodyEffector", &BipedIK::bodyEffector)
      .Field("leftHandEffector", &BipedIK::leftHandEffector)
      .Field("rightHandEffector", &BipedIK::rightHandEffector)
      .Field("leftFootEffector", &BipedIK::leftFootEffector)
      .Field("rightFootEffector", &BipedIK::rightFootEffector);
}

}  // namespace platform
