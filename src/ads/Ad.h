// The ad service: one front for both ad networks, with the pacing of
// interstitials between level attempts. The first instance survives scene loads.
#pragma once

#include <memory>
#include <vector>

#include "ads/IAd.h"
#include "platform/Clock.h"
#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Object.h"

namespace stilts {

class Ad : public platform::Component, public IAd {
 public:
  static platform::Ref<Ad> Inst;

  int PauseCount() const { return _PauseCount; }
  void SetPauseCount(int v) { _PauseCount = v; }
  int AdsTime() const { return _AdsTime; }
  void SetAdsTime(int v) { _AdsTime = v; }

  bool Init() override;
  void Request() override;
  bool IsInterstitial() override;
  bool ShowInterstitial(std::function<void()> close) override;
  bool IsReward() override;
  bool ShowReward(std::function<void(bool)> close) override;
  bool ShowAd(bool skip, std::function<void()> close);

  void Awake() override;

  static void Describe(platform::ComponentType<Ad>& t);

 private:
  int _PauseCount = -1;
  int _AdsTime = 60;
  std::vector<std::unique_ptr<IAd>> _adList;
  int _pauseCount = 0;
  platform::LocalDateTime _adsTime{};
};

}  // namespace stilts
