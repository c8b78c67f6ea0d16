// Registration of the ad service and the rewarded-video buttons for scene files.
#pragma once

namespace platform {
class ComponentRegistry;
}

namespace stilts {

void RegisterAdsComponents(platform::ComponentRegistry& registry);

}  // namespace stilts
