// Registration of the cubes, columns, feet, camera and sound cues for scene files.
#pragma once

namespace platform {
class ComponentRegistry;
}

namespace stilts {

void RegisterGameplayComponents(platform::ComponentRegistry& registry);

}  // namespace stilts
