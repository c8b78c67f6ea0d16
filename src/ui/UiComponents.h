// Registration of the screens, their buttons and the level select for scene files.
#pragma once

namespace platform {
class ComponentRegistry;
}

namespace stilts {

void RegisterUiComponents(platform::ComponentRegistry& registry);

}  // namespace stilts
