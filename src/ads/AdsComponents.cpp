#include "ads/AdsComponents.h"

#include "platform/ComponentRegistry.h"

namespace stilts {

void RegisterAdsComponents(platform::ComponentRegistry& /*registry*/) {}

}  // namespace stilts
