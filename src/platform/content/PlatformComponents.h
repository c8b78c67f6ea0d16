// Registration of the host's own component types for scene files.
#pragma once

namespace platform {

class ComponentRegistry;

void RegisterPlatformComponents(ComponentRegistry& registry);
// The physics, IK and ragdoll components.
void RegisterPhysicsComponents(ComponentRegistry& registry);

}  // namespace platform
