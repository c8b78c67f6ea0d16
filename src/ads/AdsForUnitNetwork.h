// The ad-unit network provider: keeps one interstitial and the shared rewarded
// video loaded or loading at all times, logs every event of the network's
// library, and turns closes into the callbacks of the IAd contract.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ads/IAd.h"

namespace platform {
class UnitInterstitial;
class UnitRewardedVideo;
}  // namespace platform

namespace stilts {

class AdsForUnitNetwork : public IAd {
 public:
  // The game's identifiers at the network, from content/config.json.
  const std::string AppId;
  const std::string InterstitialAdUnitId;
  const std::string RewardAdUnitId;

  AdsForUnitNetwork();
  ~AdsForUnitNetwork() override;
  AdsForUnitNetwork(const AdsForUnitNetwork&) = delete;
  AdsForUnitNetwork& operator=(const AdsForUnitNetwork&) = delete;

  bool Init() override;
  void Request() override;
  bool IsInterstitial() override;
  bool ShowInterstitial(std::function<void()> close) override;
  bool IsReward() override;
  bool ShowReward(std::function<void(bool)> close) override;

  void InitReward();

  void HandleOnAdLoaded();
  void HandleOnAdFailedToLoad(const std::string& message);
  void HandleOnAdOpened();
  void HandleOnAdClosed();
  void HandleOnAdLeavingApplication();
  // A started show that never reached the screen: counts as a close, so the
  // caller does not wait for ever.
  void HandleOnAdFailedToShow(const std::string& message);

  void HandleRewardBasedVideoLoaded();
  void HandleRewardBasedVideoFailedToLoad(const std::string& message);
  void HandleRewardBasedVideoOpened();
  void HandleRewardBasedVideoStarted();
  void HandleRewardBasedVideoRewarded(const std::string& type, double amount);
  void HandleRewardBasedVideoClosed();
  void HandleRewardBasedVideoLeftApplication();
  // As for the interstitial: a close without reward.
  void HandleRewardBasedVideoFailedToShow(const std::string& message);

  // For tests.
  const platform::UnitInterstitial* CurrentInterstitial() const { return _interstitial.get(); }

 private:
  void RequestInterstitial();
  void RequestRewardBasedVideo();
  void DestroyInterstitial();

  std::unique_ptr<platform::UnitInterstitial> _interstitial;
  std::function<void()> _closeInterstitial;
  platform::UnitRewardedVideo* _rewardBasedVideo = nullptr;
  std::function<void(bool)> _closeReward;
  bool _isReward = false;
  // A video of ours is on screen: no second show until it has closed, so each
  // show's close runs once and no caller's close is replaced.
  bool _rewardShowing = false;
};

}  // namespace stilts
