// The camera rig's place under the character: it rises and sinks with the
// character's height and turns with its heading, both eased so that a
// pick-up, a loss or the start and end of a bend never jerk the view.
#pragma once

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace platform {
class Node;
}

namespace stilts {

class CameraFollow : public platform::Component {
 public:
  // The node whose local height the rig follows (the character's model).
  platform::Ref<platform::Node> Target;
  // The rig's height is HeightScale x (Target's local height - its height at the start).
  float HeightScale = 1;
  // Seconds the eased height and heading take to catch up (about); 0 follows at once.
  float HeightSmoothTime = 0.3f;
  float TurnSmoothTime = 0.25f;
  // The eased height never trails the goal by more than this (scene units), so a
  // tall pick-up or a steep loss keeps the character in the picture.
  float MaxLag = 1;

  void Start() override;
  void LateUpdate() override;

  static void Describe(platform::ComponentType<CameraFollow>& t);

  // A critically damped step from current towards target; velocity carries over.
  static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt);

 private:
  void Snap();
  float TargetHeight() const;
  float ParentYaw() const;

  float _baseHeight = 0;
  float _height = 0;
  float _heightVelocity = 0;
  float _yaw = 0;  // world heading of the rig, degrees
  float _yawVelocity = 0;
  bool _started = false;
  // Worked out again only when their inputs change, to the bit.
  mutable platform::Vec3 parentForward_{};
  mutable float parentYaw_ = 0;
  mutable bool haveParentYaw_ = false;
  float turnYaw_ = 0;
  platform::Quat turn_{};
  bool haveTurn_ = false;
  platform::Quat TurnOf(float yaw);
};

}  // namespace stilts
