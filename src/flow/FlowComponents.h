// Registration of the level attempt (game control and its states) for scene files.
#pragma once

namespace platform {
class ComponentRegistry;
}

namespace stilts {

void RegisterFlowComponents(platform::ComponentRegistry& registry);

}  // namespace stilts
