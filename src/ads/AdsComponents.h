// Registration of the ad service, the rewarded-video buttons and the analytics starter for scene
// files.
#pragma once

namespace platform {
class ComponentRegistry;
}

namespace stilts {

void RegisterAdsComponents(platform::ComponentRegistry& registry);

}  // namespace stilts
