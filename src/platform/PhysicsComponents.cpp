#include "platform/ComponentRegistry.h"
#include "platform/PlatformComponents.h"

namespace platform {

// Filled in with the physics world.
void RegisterPhysicsComponents(ComponentRegistry&) {}

}  // namespace platform
