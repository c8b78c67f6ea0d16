/*
 * Ties the scene-file names of the two ad components to their classes in the registry.
 */
#include "ads/AdsComponents.h"

#include "ads/Ad.h"
#include "ads/RewardedVideoUI.h"
#include "platform/content/ComponentRegistry.h"

namespace stilts {

void RegisterAdsComponents(platform::ComponentRegistry& registry) {
  registry.Register<Ad>("Ad");
  registry.Register<RewardedVideoUI>("RewardedVideoUI");
}

}  // namespace stilts
