/*
 * Keeps a collider's membership in a physics world in step with its component life cycle. Enabling
 * adds it to the world of its scene; disabling, destroying or freeing it removes it from whichever
 * world owns it.
 */
#include "platform/Collider.h"

#include "platform/Node.h"
#include "platform/PhysicsWorld.h"
#include "platform/Rigidbody.h"

namespace platform {

Collider::~Collider() {
  // Normally gone with OnDisable; this covers nodes freed without their handlers.
  if (PhysicsWorld* w = PhysicsWorld::OwnerOf(this)) w->RemoveCollider(this, false);
}

void Collider::SetIsTrigger(bool trigger) {
  // Stored even when no world owns the collider; an owning world is told at once.
  isTrigger = trigger;
  if (PhysicsWorld* w = PhysicsWorld::OwnerOf(this)) w->SetTrigger(this, trigger);
}

// The search starts at the collider's own node, so the nearest body up the tree wins.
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
