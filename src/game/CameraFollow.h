// The camera rig's place under the character: it rises and sinks with the
// character's height and turns with the track, both eased so that a pick-up,
// a loss or the start and end of a bend never jerk the view. In a bend it
// looks along the curve at the track ahead, not along the character's
// heading; after a fall it follows the falling body.
#pragma once

#include "game/TrackLine.h"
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
  // Units along the track's centre line the view aims at; 0 aims along the heading.
  float LookAhead = 7;
  // The body followed once the attempt is lost (the ragdoll's hips), and how
  // closely (seconds, about).
  platform::Ref<platform::Node> Fallen;
  float FallSmoothTime = 0.1f;

  // The level layout the display shows, whose turn zones make the track line;
  // the screens above this folder fill it in (unset: no layout, no track line).
  static inline const platform::Node* (*ShownLevel)() = nullptr;

  // The point of the track the view aims at this frame, when it follows the
  // track's centre line (false on a level without bends, or after the end).
  bool TrackAhead(platform::Vec3& point) const {
    point = lookAt_;
    return haveLook_;
  }

  void Start() override;
  void LateUpdate() override;

  static void Describe(platform::ComponentType<CameraFollow>& t);

  // A critically damped step from current towards target; velocity carries over.
  static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt);

 private:
  void Snap();
  float TargetHeight() const;
  float ParentYaw() const;
  float YawGoal();
  bool FollowFall(float dt);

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
  TrackLine track_;
  bool trackRead_ = false;
  size_t segment_ = 0;
  platform::Vec3 lookAt_{};
  bool haveLook_ = false;
  bool falling_ = false;
  platform::Vec3 fallOffset_{}, fallVelocity_{};
};

}  // namespace stilts
