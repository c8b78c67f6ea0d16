// Registration of the localization component for scene files.
#pragma once

namespace platform {
class ComponentRegistry;
}

namespace stilts {

void RegisterCommonComponents(platform::ComponentRegistry& registry);

}  // namespace stilts
