// A rigid body for the colliders on its node (and on child nodes without a
// body of their own). Kinematic bodies follow their node; simulated bodies
// move their node, and code that moves the node moves the body with it.
#pragma once

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace platform {

template <class T>
class ComponentType;

enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

class Rigidbody final : public Component {
 public:
  ~Rigidbody() override;

  float mass = 1;
  float drag = 0;
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool freezeRotation = false;

  bool IsKinematic() const { return isKinematic_; }
  // Switching keeps the body where its node is.
  void SetIsKinematic(bool kinematic);
  Vec3 Velocity() const;
  void SetVelocity(Vec3 v);
  Vec3 AngularVelocity() const;
  void SetAngularVelocity(Vec3 w);
  // VelocityChange adds force directly to the velocity, whatever the mass.
  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  // Moves a kinematic body to the position in the next step; a simulated one is placed there.
  void MovePosition(Vec3 worldPosition);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Scene files set the kinematic flag as a field.
  bool isKinematicField = false;

  // --- physics world bookkeeping
  void* HostHandle() const { return hostHandle_; }
  void SetHostHandle(void* h) { hostHandle_ = h; }
  Vec3 pendingVelocity{};  // velocity kept while the body is not in a world
  Vec3 pendingAngular{};
  // Set by the ragdoll for a limp part: the node follows the body, whatever code does to it.
  bool drivenBySimulation = false;

  static void Describe(ComponentType<Rigidbody>& t);

 private:
  bool isKinematic_ = false;
  void* hostHandle_ = nullptr;
};

}  // namespace platform
