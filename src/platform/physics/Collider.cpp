/*
 * Enters a collider into the physics world of its node's scene when enabled, and takes it out when
 * disabled, destroyed or freed. Removal and trigger changes ask OwnerOf() for the world instead of
 * the scene, and do nothing if there is none.
 */
#include "platform/physics/Collider.h"

#include "platform/core/Node.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace platform {

Collider::~Collider() {
  // Normally gone with OnDisable; this covers nodes freed without their handlers.
  if (PhysicsWorld* w = PhysicsWorld::OwnerOf(this)) w->RemoveCollider(this, false);
}

void Collider::SetIsTrigger(bool trigger) {
  // The field is set first, so the choice is kept even while no world owns the collider.
  isTrigger = trigger;
  if (PhysicsWorld* w = PhysicsWorld::OwnerOf(this)) w->SetTrigger(this, trigger);
}

Rigidbody* Collider::AttachedRigidbody() const {
  for (Node* n = GetNode(); n; n = n->Parent())
    if (auto* rb = n->GetComponent<Rigidbody>()) return rb;
  return nullptr;
}

void Collider::OnEnable() {
  Node* n = GetNode();
  if (PhysicsWorld* w = PhysicsWorld::Of(n ? n->GetScene() : nullptr, true)) w->AddCollider(this);
}

void Collider::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::OwnerOf(this)) w->RemoveCollider(this);
}

void Collider::OnDestroy() {
  if (PhysicsWorld* w = PhysicsWorld::OwnerOf(this)) w->RemoveCollider(this);
}

}  // namespace platform
