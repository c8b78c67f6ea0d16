// The full-body biped IK stand-in. After animation, each effector's bone is
// placed at the blend of its animated pose and its target by its position
// weight; the body is pulled by its weight, and the hands keep their place
// relative to the body by their relative-position weight.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace platform {

template <class T>
class ComponentType;

class Node;
template <class R>
class RecordType;

struct IKEffector {
  Ref<Node> bone;
  Ref<Node> target;
  float positionWeight = 0;
  float maintainRelativePositionWeight = 0;  // hands only
  static void Describe(RecordType<IKEffector>& t);
};

class BipedIK : public Component {
 public:
  IKEffector bodyEffector;
  IKEffector leftHandEffector;
  IKEffector rightHandEffector;
  IKEffector leftFootEffector;
  IKEffector rightFootEffector;

  void OnAnimatorIK() override;
  void OnDisable() override;

  static void Describe(ComponentType<BipedIK>& t);

 private:
  // Each bone's local position as the animation left it, and what the solver
  // wrote over it, so that weights never build up from frame to frame.
  struct BoneMemo {
    Ref<Node> bone;
    Vec3 animated{};
    Vec3 written{};
  };
  BoneMemo memo_[5];
};

}  // namespace platform
