/*
 * Binds each physics component type to the name string it goes by in the caller's registry;
 * nothing is kept here between calls.
 */
#include "platform/physics/PhysicsComponents.h"

#include "platform/content/ComponentRegistry.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RagdollController.h"
#include "platform/physics/Rigidbody.h"

namespace platform {

void RegisterPhysicsComponents(ComponentRegistry& r) {
  r.Register<BoxCollider>("BoxCollider");
  r.Register<Rigidbody>("Rigidbody");
  r.Register<RagdollController>("RagdollController");
}

}  // namespace platform
