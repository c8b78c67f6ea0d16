// Every component type the game's scene files may name.
#pragma once

namespace platform {
class ComponentRegistry;
}

namespace stilts {

// Each folder of the game registers its own types; the host registers its own.
void RegisterAllComponents(platform::ComponentRegistry& registry);

}  // namespace stilts
