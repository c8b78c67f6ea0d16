/*
 * Ties the Language class to the name that scene data uses for it.
 */
#include "common/CommonComponents.h"

#include "common/Language.h"
#include "platform/content/ComponentRegistry.h"

namespace stilts {

void RegisterCommonComponents(platform::ComponentRegistry& registry) {
  registry.Register<Language>("Language");
}

}  // namespace stilts
