#include "game/GameplayComponents.h"

#include "platform/ComponentRegistry.h"

namespace stilts {

void RegisterGameplayComponents(platform::ComponentRegistry& /*registry*/) {}

}  // namespace stilts
