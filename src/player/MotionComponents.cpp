#include "player/MotionComponents.h"

#include "platform/ComponentRegistry.h"

namespace stilts {

void RegisterMotionComponents(platform::ComponentRegistry& /*registry*/) {}

}  // namespace stilts
