// The placement network provider: the network loads by itself; interstitials
// come from its default placement, rewarded videos from "rewardedVideo". The
// finish events become the callbacks of the IAd contract.
#pragma once

#include <functional>
#include <string>

#include "ads/IAd.h"
#include "sims/IPlacementAdListener.h"

namespace stilts {

class AdsForPlacementNetwork : public IAd, public platform::IPlacementAdListener {
 public:
  // The game's identifier at the network, from content/config.json; set when
  // the first provider is made.
  static std::string GameId;
  static constexpr const char* RewardedPlacementId = "rewardedVideo";

  AdsForPlacementNetwork();
  ~AdsForPlacementNetwork() override;
  AdsForPlacementNetwork(const AdsForPlacementNetwork&) = delete;
  AdsForPlacementNetwork& operator=(const AdsForPlacementNetwork&) = delete;

  bool Init() override;
  void Request() override;
  bool IsInterstitial() override;
  bool ShowInterstitial(std::function<void()> close) override;
  bool IsReward() override;
  bool ShowReward(std::function<void(bool)> close) override;

  void OnAdsReady(const std::string& placementId) override;
  void OnAdsDidError(const std::string& message) override;
  void OnAdsDidStart(const std::string& placementId) override;
  void OnAdsDidFinish(const std::string& placementId,
                      platform::PlacementShowResult result) override;

 private:
  std::function<void()> _closeInterstitial;
  std::function<void(bool)> _closeReward;
  bool _listening = false;
};

}  // namespace stilts
