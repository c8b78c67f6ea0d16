// The ad service: one front for both ad networks, with the pacing of
// interstitials between level attempts. The first instance survives scene loads.
//
// The service also drives the simulated network clients: its Update pumps
// platform::AdNetworkPump with unscaled time, so ads load and end while the
// game's time scale is 0.
//
// Test seam: SetProviderMakers replaces how Init() builds the two providers
// (the unit-network one and the placement-network one). Set it before the
// scene holding the Ad is created and call ResetProviderMakers() afterwards;
// a maker may return nullptr to leave that provider out. The language order
// and the "keep the placement provider only if Init() is true" rule still
// apply to what the makers return.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "ads/IAd.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/services/Clock.h"
#include "ui/AdBreak.h"

namespace stilts {

class Ad : public platform::Component, public IAd, public AdBreak {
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
  bool ShowAd(bool skip, std::function<void()> close) override;

  void Awake() override;
  void Update() override;
  // The service lives for the whole run; when its runtime ends (tests, a new
  // run in the same process) the simulated networks are put back to a fresh start.
  void OnDestroy() override;

  // The providers in priority order (read-only view for tests and tools).
  const std::vector<std::unique_ptr<IAd>>& Providers() const { return _adList; }

  using ProviderMaker = std::function<std::unique_ptr<IAd>()>;
  static void SetProviderMakers(ProviderMaker unitNetwork, ProviderMaker placementNetwork);
  static void ResetProviderMakers();
  // Static state as a session starts with it (called by the host): the real
  // providers, no game identifier read yet.
  static void ResetStatics();

  static void Describe(platform::ComponentType<Ad>& t);

 private:
  int _PauseCount = -1;
  int _AdsTime = 60;
  std::vector<std::unique_ptr<IAd>> _adList;
  int _pauseCount = 0;
  platform::LocalDateTime _adsTime{};
  bool _active = false;  // false for a later, inert copy
};

}  // namespace stilts
