// Registration of the game flow, the blocks, the columns and the feet for scene files.
#pragma once

namespace platform {
class ComponentRegistry;
}

namespace stilts {

void RegisterGameplayComponents(platform::ComponentRegistry& registry);

}  // namespace stilts
