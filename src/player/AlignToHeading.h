// Keeps a node turned to the heading (the rotation about the vertical) of a
// target node. The feet ride under columns that follow the character by
// position only, so through a bend their ray markers would keep pointing the
// old way; with this on the foot node they point along the running direction.
#pragma once

#include <cstdint>

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace stilts {

class BlockPicker;
class FollowTarget;

class AlignToHeading : public platform::Component {
 public:
  platform::Ref<platform::Node> Target;

  void Start() override;
  void FixedUpdate() override;
  void Update() override;
  static void Describe(platform::ComponentType<AlignToHeading>& t);

 private:
  void Align();
  // True when the node, or one above it, was already placed in this phase of
  // the frame by the component that moves it there.
  bool MovedThisPhase() const;

  // The last turn and the forward axis it came from.
  platform::Quat turn_{};
  uint32_t forwardX_ = 0, forwardZ_ = 0;
  bool haveTurn_ = false;
  // What the last write started from (the turn, the parent's world rotation)
  // and the local rotation it left.
  platform::Quat writtenTurn_{}, writtenParent_{}, writtenLocal_{};
  bool haveWrite_ = false;
  // The components that move this node or one above it, found at Start.
  platform::Ref<FollowTarget> follow_;
  platform::Ref<BlockPicker> picker_;
};

}  // namespace stilts
