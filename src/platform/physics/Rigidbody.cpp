/*
 * Passes motion, forces and the kinematic switch on to the PhysicsWorld that owns this body, and
 * falls back to local state when no world does. OnEnable adds the body to the world of its node's
 * scene, and OnDisable, OnDestroy and the destructor take it out again. Velocities are read from
 * the same place they are written to: the world while there is an owner, the pending fields
 * otherwise.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Node.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform {

Rigidbody::~Rigidbody() {
  // Normally gone with OnDisable; this covers nodes freed without their handlers.
  if (PhysicsWorld* w = PhysicsWorld::OwnerOf(this)) w->RemoveBody(this, false);
}

void Rigidbody::Awake() {
  // A scene file (or code before start) may have written the field directly.
  isKinematic_ = isKinematicField;
}

void Rigidbody::SetIsKinematic(bool kinematic) {
  // The flag and the field are written together because Awake copies the field over the flag; a
  // call made before Awake would otherwise be undone.
  isKinematic_ = kinematic;
  isKinematicField = kinematic;
  if (PhysicsWorld* w = PhysicsWorld::OwnerOf(this)) w->SetKinematic(this, kinematic);
}

Vec3 Rigidbody::Velocity() const {
  PhysicsWorld* w = PhysicsWorld::OwnerOf(this);
  return w ? w->Velocity(this) : pendingVelocity;
}

void Rigidbody::SetVelocity(Vec3 v) {
  if (PhysicsWorld* w = PhysicsWorld::OwnerOf(this))
    w->SetVelocity(this, v);
  else
    pendingVelocity = v;
}

Vec3 Rigidbody::AngularVelocity() const {
  PhysicsWorld* w = PhysicsWorld::OwnerOf(this);
  return w ? w->AngularVelocity(this) : pendingAngular;
}

void Rigidbody::SetAngularVelocity(Vec3 v) {
  if (PhysicsWorld* w = PhysicsWorld::OwnerOf(this))
    w->SetAngularVelocity(this, v);
  else
    pendingAngular = v;
}

// Without an owner, Force and Acceleration are dropped, as there is no step to apply them over. An
// Impulse is divided by the mass, held to at least 1e-4 so that a zero mass cannot divide by zero:
// an impulse of 10 on mass 2 adds 5.
void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
  if (PhysicsWorld* w = PhysicsWorld::OwnerOf(this)) {
    w->AddForce(this, force, mode);
    return;
  }
  // Outside a world only the instant kinds can be kept.
  if (mode == ForceMode::VelocityChange)
    pendingVelocity += force;
  else if (mode == ForceMode::Impulse)
    pendingVelocity += force / (mass > 1e-4f ? mass : 1e-4f);
}

void Rigidbody::MovePosition(Vec3 worldPosition) {
  if (PhysicsWorld* w = PhysicsWorld::OwnerOf(this))
    w->MovePosition(this, worldPosition);
  else if (Node* n = GetNode())
    n->SetPosition(worldPosition);
}

void Rigidbody::OnEnable() {
  Node* n = GetNode();
  if (PhysicsWorld* w = PhysicsWorld::Of(n ? n->GetScene() : nullptr, true)) w->AddBody(this);
}

void Rigidbody::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::OwnerOf(this)) w->RemoveBody(this);
}

void Rigidbody::OnDestroy() {
  if (PhysicsWorld* w = PhysicsWorld::OwnerOf(this)) w->RemoveBody(this);
}

void Rigidbody::Describe(ComponentType<Rigidbody>& t) {
  t.Field("mass", &Rigidbody::mass)
      .Field("drag", &Rigidbody::drag)
      .Field("angularDrag", &Rigidbody::angularDrag)
      .Field("useGravity", &Rigidbody::useGravity)
      .Field("freezeRotation", &Rigidbody::freezeRotation)
      .Custom("isKinematic", [](Rigidbody& rb, const Json& j, LoadContext& ctx) {
        // Goes through the setter rather than a plain field, so the flag, the field and an owning
        // world change together.
        bool k = false;
        ReadField(j, k, ctx);
        rb.SetIsKinematic(k);
      });
}

}  // namespace platform
