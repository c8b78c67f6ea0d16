// Base of the colliders. A collider takes part in contacts and ray casts
// while it is enabled and its node is active. Trigger colliders report
// OnTriggerEnter to the components of both nodes when an overlap begins.
#pragma once

#include "platform/core/Component.h"
#include "platform/math/Bounds.h"

namespace platform {

class Rigidbody;

class Collider : public Component {
 public:
  ~Collider() override;

  bool isTrigger = false;

  // Clears or sets the trigger flag at run time (a trigger cube becoming solid).
  void SetIsTrigger(bool trigger);
  bool IsTrigger() const { return isTrigger; }
  // World axis-aligned bounding box.
  virtual Bounds WorldBounds() const = 0;
  // The rigid body on this node or the nearest parent, or nullptr.
  Rigidbody* AttachedRigidbody() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // --- physics world bookkeeping
  void* HostHandle() const { return hostHandle_; }
  void SetHostHandle(void* h) { hostHandle_ = h; }

 private:
  void* hostHandle_ = nullptr;
};

}  // namespace platform
