/*
 * Joins the component registrations of the game's folders into the one function that GameSession
 * hands to the host as registerTypes, before the first scene is loaded.
 */
#include "app/Components.h"

#include "ads/AdsComponents.h"
#include "analytics/AnalyticsComponents.h"
#include "common/CommonComponents.h"
#include "flow/FlowComponents.h"
#include "game/GameplayComponents.h"
#include "levels/TrackGenerator.h"
#include "player/MotionComponents.h"
#include "ui/UiComponents.h"

namespace stilts {

void RegisterAllComponents(platform::ComponentRegistry& r) {
  RegisterFlowComponents(r);
  RegisterGameplayComponents(r);
  RegisterMotionComponents(r);
  RegisterUiComponents(r);
  RegisterCommonComponents(r);
  RegisterAdsComponents(r);
  RegisterAnalyticsComponents(r);
  // Takes no registry, unlike the calls above, so passing another r does not redirect it.
  app::TrackGenerator::Register();
}

}  // namespace stilts
