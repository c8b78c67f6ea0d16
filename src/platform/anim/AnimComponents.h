// Registers the component types of the animation (animator, biped IK) for scene files.
#pragma once

namespace platform {

class ComponentRegistry;

void RegisterAnimComponents(ComponentRegistry& registry);

}  // namespace platform
