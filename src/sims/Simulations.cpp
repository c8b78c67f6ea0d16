/*
 * Holds the settings the simulations run with and resets their clients together. Start stores the
 * settings before it resets, since ResetAds reads the auto-close choice from them.
 */
#include "sims/Simulations.h"

#include "sims/AdDisplay.h"
#include "sims/AdNetworkConfig.h"
#include "sims/AdNetworkPump.h"
#include "sims/AnalyticsClient.h"
#include "sims/PlacementAdClient.h"
#include "sims/UnitAdClient.h"
#include "sims/UnitRewardedVideo.h"

namespace platform {

namespace {
SimSettings& Current() {
  static SimSettings s;
  return s;
}
}  // namespace

void Simulations::Start(const SimSettings& settings) {
  Current() = settings;
  Reset();
}

void Simulations::Reset() {
  ResetAds();
  AnalyticsClient::Reset();
}

void Simulations::ResetAds() {
  AdNetworkPump::Reset();
  AdDisplay::Reset();
  UnitAdClient::Reset();
  UnitRewardedVideo::Instance().Reset();
  PlacementAdClient::Reset();
  AdNetworkConfig::Reload();
  // Set after AdDisplay::Reset, so the stored choice holds whatever that reset does.
  AdDisplay::SetAutoClose(Current().adsCloseThemselves);
}

const SimSettings& Simulations::Settings() {
  return Current();
}

}  // namespace platform
