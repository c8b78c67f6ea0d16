/*
 * Adapts a network client with static calls and listener events to callbacks stored per show. Init
 * registers this object and starts the client, a show stores its callback and asks for the
 * placement, and OnAdsDidFinish later takes that callback out and runs it. The placement id in the
 * event decides whether the rewarded or the interstitial callback is meant.
 */
#include "ads/AdsForPlacementNetwork.h"

#include "platform/services/Log.h"
#include "sims/AdNetworkConfig.h"
#include "sims/PlacementAdClient.h"

namespace stilts {

using platform::Log;
using platform::PlacementAdClient;
using platform::PlacementShowResult;

std::string AdsForPlacementNetwork::GameId;

AdsForPlacementNetwork::AdsForPlacementNetwork() {
  // Read from the configuration only while empty, so later providers reuse the value until it is
  // cleared.
  if (GameId.empty()) GameId = platform::AdNetworkConfig::Current().placement.gameId;
}

AdsForPlacementNetwork::~AdsForPlacementNetwork() {
  // _listening is set only after AddListener, so a provider whose Init found no support has
  // nothing to remove.
  if (_listening) PlacementAdClient::RemoveListener(this);
}

bool AdsForPlacementNetwork::Init() {
  if (!PlacementAdClient::IsSupported()) {
    Log::Warning("Placement ad network is not supported on this device");
    return false;
  }
  // Registered before Initialize, so the listener is in place for events raised during start-up.
  PlacementAdClient::AddListener(this);
  _listening = true;
  PlacementAdClient::Initialize(GameId, false);
  return true;
}

void AdsForPlacementNetwork::Request() {}

bool AdsForPlacementNetwork::IsInterstitial() {
  return PlacementAdClient::IsReady();
}

bool AdsForPlacementNetwork::ShowInterstitial(std::function<void()> close) {
  if (!IsInterstitial()) return false;
  // Stored before Show, so it is in place whenever the finish event arrives.
  _closeInterstitial = std::move(close);
  PlacementAdClient::Show();
  return true;
}

bool AdsForPlacementNetwork::IsReward() {
  return PlacementAdClient::IsReady(RewardedPlacementId);
}

bool AdsForPlacementNetwork::ShowReward(std::function<void(bool)> close) {
  if (!IsReward()) return false;
  _closeReward = std::move(close);
  PlacementAdClient::Show(RewardedPlacementId);
  return true;
}

void AdsForPlacementNetwork::OnAdsReady(const std::string& /*placementId*/) {}

void AdsForPlacementNetwork::OnAdsDidError(const std::string& message) {
  Log::Info("OnAdsDidError " + message);
}

void AdsForPlacementNetwork::OnAdsDidStart(const std::string& /*placementId*/) {}

void AdsForPlacementNetwork::OnAdsDidFinish(const std::string& placementId,
                                            PlacementShowResult result) {
  // Other values end here with the stored callback untouched.
  if (result != PlacementShowResult::Failed && result != PlacementShowResult::Skipped &&
      result != PlacementShowResult::Finished)
    return;
  if (placementId == RewardedPlacementId) {
    switch (result) {
      case PlacementShowResult::Failed:
        Log::Error("Rewarded The ad failed to be shown.");
        break;
      case PlacementShowResult::Skipped:
        Log::Info("Rewarded The ad was skipped before reaching the end.");
        break;
      case PlacementShowResult::Finished:
        Log::Info("Rewarded The ad was successfully shown.");
        break;
    }
    // Cleared before the call: the callback may start the next show.
    auto close = std::move(_closeReward);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly.
    _closeReward = nullptr;
    if (close) close(result == PlacementShowResult::Finished);
    return;
  }
  switch (result) {
    case PlacementShowResult::Failed:
      Log::Error("Interstitial The in ad failed to be shown.");
      break;
    case PlacementShowResult::Skipped:
      Log::Info("Interstitial The in ad was skipped before reaching the end.");
      break;
    case PlacementShowResult::Finished:
      Log::Info("Interstitial The in ad was successfully shown.");
      break;
  }
  // Reached for any placement id but the rewarded one; a failed or skipped interstitial also
  // closes, so the caller can go on.
  auto close = std::move(_closeInterstitial);
  _closeInterstitial = nullptr;
  if (close) close();
}

}  // namespace stilts
