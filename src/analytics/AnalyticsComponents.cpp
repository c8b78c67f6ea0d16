/*
 * Lets scene files create the analytics starter by registering its class under that name.
 */
#include "analytics/AnalyticsComponents.h"

#include "analytics/AnalyticsStarter.h"
#include "platform/content/ComponentRegistry.h"

namespace stilts {

void RegisterAnalyticsComponents(platform::ComponentRegistry& registry) {
  registry.Register<AnalyticsStarter>("AnalyticsStarter");
}

}  // namespace stilts
