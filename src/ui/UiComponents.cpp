#include "ui/UiComponents.h"

#include "platform/ComponentRegistry.h"

namespace stilts {

void RegisterUiComponents(platform::ComponentRegistry& /*registry*/) {}

}  // namespace stilts
