#include "app/Components.h"

#include "ads/AdsComponents.h"
#include "app/AlignToHeading.h"
#include "app/ButtonBinding.h"
#include "app/LegReach.h"
#include "app/MissionButton.h"
#include "game/GameplayComponents.h"
#include "levels/TrackGenerator.h"
#include "platform/content/ComponentRegistry.h"
#include "player/MotionComponents.h"
#include "ui/UiComponents.h"

namespace stilts {

void RegisterAllComponents(platform::ComponentRegistry& r) {
  RegisterGameplayComponents(r);
  RegisterMotionComponents(r);
  RegisterUiComponents(r);
  RegisterAdsComponents(r);
  r.Register<app::AlignToHeading>("AlignToHeading");
  r.Register<app::ButtonBinding>("ButtonBinding");
  r.Register<app::LegReach>("LegReach");
  r.Register<app::MissionButton>("MissionButton");
  app::TrackGenerator::Register();
}

}  // namespace stilts
