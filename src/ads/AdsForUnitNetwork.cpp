/*
 * Holds two kinds of ad with different lifetimes: an interstitial object that is made, shown once
 * and destroyed, and a shared rewarded video that is loaded again and again. Init attaches the
 * event handlers and starts both loads; after that the events keep the cycle going. A close or a
 * failed show runs the stored callback and then asks for the next ad, and a failed load asks
 * again. The reward comes in a separate event, and _isReward carries it over to the close.
 */
#include "ads/AdsForUnitNetwork.h"

#include <cstdio>

#include "platform/services/Log.h"
#include "sims/AdNetworkConfig.h"
#include "sims/UnitAdClient.h"
#include "sims/UnitAdRequest.h"
#include "sims/UnitInterstitial.h"
#include "sims/UnitRewardedVideo.h"

namespace stilts {

using platform::Log;

// The identifiers are copied from the configuration current at construction; later changes to it
// do not reach this provider.
AdsForUnitNetwork::AdsForUnitNetwork()
    : AppId(platform::AdNetworkConfig::Current().unit.appId),
      InterstitialAdUnitId(platform::AdNetworkConfig::Current().unit.interstitialAdUnitId),
      RewardAdUnitId(platform::AdNetworkConfig::Current().unit.rewardAdUnitId) {}

AdsForUnitNetwork::~AdsForUnitNetwork() {
  DestroyInterstitial();
  // The shared video outlives us: leave no handler pointing here.
  if (_rewardBasedVideo) {
    auto& v = *_rewardBasedVideo;
    v.OnAdLoaded = nullptr;
    v.OnAdFailedToLoad = nullptr;
    v.OnAdOpening = nullptr;
    v.OnAdStarted = nullptr;
    v.OnAdRewarded = nullptr;
    v.OnAdClosed = nullptr;
    v.OnAdLeavingApplication = nullptr;
    v.OnAdFailedToShow = nullptr;
  }
}

bool AdsForUnitNetwork::Init() {
  // The completion callback is empty: both loads are requested without waiting for it.
  platform::UnitAdClient::Initialize([] {});
  RequestInterstitial();
  InitReward();
  return true;
}

void AdsForUnitNetwork::Request() {
  RequestInterstitial();
  RequestRewardBasedVideo();
}

bool AdsForUnitNetwork::IsInterstitial() {
  return _interstitial && _interstitial->IsLoaded();
}

bool AdsForUnitNetwork::ShowInterstitial(std::function<void()> close) {
  if (!IsInterstitial()) return false;
  _closeInterstitial = std::move(close);
  _interstitial->Show();
  return true;
}

bool AdsForUnitNetwork::IsReward() {
  // A video loaded while ours is still on screen cannot be shown yet.
  return _rewardBasedVideo && _rewardBasedVideo->IsLoaded() && !_rewardShowing;
}

bool AdsForUnitNetwork::ShowReward(std::function<void(bool)> close) {
  if (!IsReward()) return false;
  // Cleared for each show, or a reward earned in an earlier one would be reported again when this
  // one closes without any.
  _isReward = false;
  _closeReward = std::move(close);
  // Set before Show, so that a close or failure reported from inside Show still has the last word.
  _rewardShowing = true;
  _rewardBasedVideo->Show();
  return true;
}

void AdsForUnitNetwork::RequestInterstitial() {
  // An existing ad may be loading, loaded or on screen; it is kept, so replacing one needs
  // DestroyInterstitial first.
  if (_interstitial) return;
  _interstitial = std::make_unique<platform::UnitInterstitial>(InterstitialAdUnitId);
  _interstitial->OnAdLoaded = [this] { HandleOnAdLoaded(); };
  _interstitial->OnAdFailedToLoad = [this](const std::string& m) { HandleOnAdFailedToLoad(m); };
  _interstitial->OnAdOpening = [this] { HandleOnAdOpened(); };
  _interstitial->OnAdClosed = [this] { HandleOnAdClosed(); };
  _interstitial->OnAdLeavingApplication = [this] { HandleOnAdLeavingApplication(); };
  _interstitial->OnAdFailedToShow = [this](const std::string& m) { HandleOnAdFailedToShow(m); };
  _interstitial->LoadAd(platform::UnitAdRequest{});
}

void AdsForUnitNetwork::InitReward() {
  _rewardBasedVideo = &platform::UnitRewardedVideo::Instance();
  auto& v = *_rewardBasedVideo;
  v.OnAdLoaded = [this] { HandleRewardBasedVideoLoaded(); };
  v.OnAdFailedToLoad = [this](const std::string& m) { HandleRewardBasedVideoFailedToLoad(m); };
  v.OnAdOpening = [this] { HandleRewardBasedVideoOpened(); };
  v.OnAdStarted = [this] { HandleRewardBasedVideoStarted(); };
  v.OnAdRewarded = [this](const std::string& type, double amount) {
    HandleRewardBasedVideoRewarded(type, amount);
  };
  v.OnAdClosed = [this] { HandleRewardBasedVideoClosed(); };
  v.OnAdLeavingApplication = [this] { HandleRewardBasedVideoLeftApplication(); };
  v.OnAdFailedToShow = [this](const std::string& m) { HandleRewardBasedVideoFailedToShow(m); };
  RequestRewardBasedVideo();
}

void AdsForUnitNetwork::RequestRewardBasedVideo() {
  // Null until InitReward has run, so Request before Init asks only for an interstitial.
  if (!_rewardBasedVideo) return;
  _rewardBasedVideo->LoadAd(platform::UnitAdRequest{}, RewardAdUnitId);
}

void AdsForUnitNetwork::DestroyInterstitial() {
  if (!_interstitial) return;
  _interstitial->Destroy();
  _interstitial.reset();
}

void AdsForUnitNetwork::HandleOnAdLoaded() {
  Log::Info("HandleAdLoaded event received");
}

void AdsForUnitNetwork::HandleOnAdFailedToLoad(const std::string& message) {
  Log::Info("HandleFailedToReceiveAd event received with message: " + message);
  // Without this, RequestInterstitial would find the failed object and return without loading.
  DestroyInterstitial();
  RequestInterstitial();
}

void AdsForUnitNetwork::HandleOnAdOpened() {
  Log::Info("HandleAdOpened event received");
}

void AdsForUnitNetwork::HandleOnAdClosed() {
  Log::Info("HandleAdClosed event received");
  // Destroyed before the callback, so IsInterstitial no longer reports the ad just seen when the
  // callback starts.
  DestroyInterstitial();
  // A copy runs: the callback may store the close of a new show.
  if (auto close = _closeInterstitial) close();
  // Does nothing if the callback has already requested a new ad.
  RequestInterstitial();
}

void AdsForUnitNetwork::HandleOnAdLeavingApplication() {
  Log::Info("HandleAdLeavingApplication event received");
}

void AdsForUnitNetwork::HandleOnAdFailedToShow(const std::string& message) {
  Log::Info("HandleAdFailedToShow event received with message: " + message);
  DestroyInterstitial();
  // A copy runs: the callback may store the close of a new show.
  if (auto close = _closeInterstitial) close();
  RequestInterstitial();
}

void AdsForUnitNetwork::HandleRewardBasedVideoLoaded() {
  Log::Info("HandleRewardBasedVideoLoaded event received");
}

void AdsForUnitNetwork::HandleRewardBasedVideoFailedToLoad(const std::string& message) {
  Log::Info("HandleRewardBasedVideoFailedToLoad event received with message: " + message);
  RequestRewardBasedVideo();
}

void AdsForUnitNetwork::HandleRewardBasedVideoOpened() {
  Log::Info("HandleRewardBasedVideoOpened event received");
}

void AdsForUnitNetwork::HandleRewardBasedVideoStarted() {
  Log::Info("HandleRewardBasedVideoStarted event received");
}

void AdsForUnitNetwork::HandleRewardBasedVideoRewarded(const std::string& type, double amount) {
  char number[32];
  // %.15g drops trailing zeros: 10.0 is logged as 10. The longest results, such as
  // -1.23456789012345e-100, have 22 characters, so they fit in 32 with the terminator.
  std::snprintf(number, sizeof number, "%.15g", amount);
  Log::Info("HandleRewardBasedVideoRewarded event received for " + std::string(number) + " " +
            type);
  // Only remembered here; the close event passes it on. Type and amount are used for the log
  // alone.
  _isReward = true;
}

void AdsForUnitNetwork::HandleRewardBasedVideoClosed() {
  Log::Info("HandleRewardBasedVideoClosed event received");
  // Cleared before the callback, which may start another show if a video is already loaded.
  _rewardShowing = false;
  if (auto close = _closeReward) close(_isReward);
  RequestRewardBasedVideo();
}

void AdsForUnitNetwork::HandleRewardBasedVideoLeftApplication() {
  Log::Info("HandleRewardBasedVideoLeftApplication event received");
}

void AdsForUnitNetwork::HandleRewardBasedVideoFailedToShow(const std::string& message) {
  Log::Info("HandleRewardBasedVideoFailedToShow event received with message: " + message);
  _rewardShowing = false;
  // Passes false rather than _isReward: whatever the flag holds, a failed show earns nothing.
  if (auto close = _closeReward) close(false);
  RequestRewardBasedVideo();
}

}  // namespace stilts
