// Registration of the runner, turns and legs for scene files.
#pragma once

namespace platform {
class ComponentRegistry;
}

namespace stilts {

void RegisterMotionComponents(platform::ComponentRegistry& registry);

}  // namespace stilts
