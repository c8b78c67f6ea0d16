#include "ads/AdsComponents.h"

#include "ads/Ad.h"
#include "ads/RewardedVideoUI.h"
#include "platform/content/ComponentRegistry.h"

namespace stilts {

void RegisterAdsComponents(platform::ComponentRegistry& registry) {
  registry.Register<Ad>("Ad");
  registry.Register<RewardedVideoUI>("RewardedVideoUI");

  // The end screen stands below the service and finds it through this.
  AdBreak::SetFinder([]() -> AdBreak* { return Ad::Inst.Get(); });
}

}  // namespace stilts
