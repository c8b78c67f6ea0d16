// Keeps a node turned to the heading (the rotation about the vertical) of a
// target node. The feet ride under columns that follow the character by
// position only, so through a bend their ray markers would keep pointing the
// old way; with this on the foot node they point along the running direction.
#pragma once

#include <cstdint>

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace stilts {

class AlignToHeading : public platform::Component {
 public:
  platform::Ref<platform::Node> Target;

  void Start() override;
  void FixedUpdate() override;
  void Update() override;
  static void Describe(platform::ComponentType<AlignToHeading>& t);

 private:
  void Align();

  // The last turn and the forward axis it came from.
  platform::Quat turn_{};
  uint32_t forwardX_ = 0, forwardZ_ = 0;
  bool haveTurn_ = false;
};

}  // namespace stilts
