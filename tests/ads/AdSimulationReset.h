// Puts the simulated ad networks back to a fresh run: empty event queue, no ad
// on screen, clients not started, settings read again from content/config.json.
// Call after the Harness exists (the settings file is found through its runtime).
#pragma once

#include "ads/Ad.h"
#include "ads/AdsForPlacementNetwork.h"
#include "sims/AdNetworkConfig.h"
#include "sims/AdNetworkPump.h"
#include "sims/PlacementAdClient.h"
#include "sims/UnitAdClient.h"
#include "sims/UnitRewardedVideo.h"

namespace stilts::test {

inline void ResetAdSimulation() {
  platform::AdNetworkPump::Reset();
  platform::UnitAdClient::Reset();
  platform::UnitRewardedVideo::Instance().Reset();
  platform::PlacementAdClient::Reset();
  platform::AdNetworkConfig::Reload();
  platform::AdNetworkConfig::Current();
  AdsForPlacementNetwork::GameId.clear();
  Ad::ResetProviderMakers();
}

// Changes the settings in use for the rest of the test.
template <class F>
void EditAdConfig(F edit) {
  platform::AdNetworkConfig c = platform::AdNetworkConfig::Current();
  edit(c);
  platform::AdNetworkConfig::SetCurrent(std::move(c));
}

}  // namespace stilts::test
