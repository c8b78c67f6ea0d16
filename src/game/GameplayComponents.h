// Registration of the game flow, blocks, feet, runner, turns, legs and camera for scene files.
#pragma once

namespace platform {
class ComponentRegistry;
}

namespace stilts {

void RegisterGameplayComponents(platform::ComponentRegistry& registry);

}  // namespace stilts
