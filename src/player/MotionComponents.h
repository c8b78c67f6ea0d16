// Registration of the runner, turns, legs and the camera for scene files.
#pragma once

namespace platform {
class ComponentRegistry;
}

namespace stilts {

void RegisterMotionComponents(platform::ComponentRegistry& registry);

}  // namespace stilts
