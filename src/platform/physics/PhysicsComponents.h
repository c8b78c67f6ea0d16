// Registers the component types of the physics (box colliders, rigid bodies, ragdolls) for scene
// files.
#pragma once

namespace platform {

class ComponentRegistry;

void RegisterPhysicsComponents(ComponentRegistry& registry);

}  // namespace platform
