// Registration of the analytics starter for scene files.
#pragma once

namespace platform {
class ComponentRegistry;
}

namespace stilts {

void RegisterAnalyticsComponents(platform::ComponentRegistry& registry);

}  // namespace stilts
