// Registration of the screens and the translated labels for scene files.
#pragma once

namespace platform {
class ComponentRegistry;
}

namespace stilts {

void RegisterUiComponents(platform::ComponentRegistry& registry);

}  // namespace stilts
