/*
 * Keeps the providers in a list whose order is their priority and hands each show to the first one
 * that reports an ad ready. Awake claims Inst and fills the list through Init, Update then pumps
 * the networks' events, and OnDestroy empties the list and resets the networks. ShowAd puts a
 * count gate and a time gate in front of ShowInterstitial; the other show and query calls go
 * straight to the providers.
 */
#include "ads/Ad.h"

#include <chrono>
#include <string>

#include "ads/AdsForPlacementNetwork.h"
#include "ads/AdsForUnitNetwork.h"
#include "platform/core/Runtime.h"
#include "platform/services/Device.h"
#include "platform/services/Log.h"
#include "platform/services/Time.h"
#include "sims/AdNetworkConfig.h"
#include "sims/AdNetworkPump.h"
#include "sims/PlacementAdClient.h"
#include "sims/Simulations.h"
#include "sims/UnitAdClient.h"
#include "sims/UnitRewardedVideo.h"

namespace stilts {

platform::Ref<Ad> Ad::Inst;

namespace {

// A function-local static is built on first use, so a maker can be set whatever the order of
// static initialization. Empty means the real provider.
Ad::ProviderMaker& UnitMaker() {
  static Ad::ProviderMaker maker;
  return maker;
}

Ad::ProviderMaker& PlacementMaker() {
  static Ad::ProviderMaker maker;
  return maker;
}

std::unique_ptr<IAd> MakeUnit() {
  return UnitMaker() ? UnitMaker()() : std::make_unique<AdsForUnitNetwork>();
}
std::unique_ptr<IAd> MakePlacement() {
  return PlacementMaker() ? PlacementMaker()() : std::make_unique<AdsForPlacementNetwork>();
}

}  // namespace

void Ad::SetProviderMakers(ProviderMaker unitNetwork, ProviderMaker placementNetwork) {
  UnitMaker() = std::move(unitNetwork);
  PlacementMaker() = std::move(placementNetwork);
}

void Ad::ResetProviderMakers() {
  SetProviderMakers(nullptr, nullptr);
}

void Ad::ResetStatics() {
  ResetProviderMakers();
  AdsForPlacementNetwork::GameId.clear();
}

void Ad::Awake() {
  if (Inst) return;  // a later copy stays inert
  Inst = this;
  _active = true;
  platform::Runtime::Current().DontDestroyOnLoad(GetNode());
  Init();
  _adsTime = platform::Clock::Now();
  // Starts past the limit so that the count does not hold back the first ShowAd.
  _pauseCount = _PauseCount + 1;
}

void Ad::Update() {
  // The networks' events arrive here, on the game thread, in real time.
  if (_active) platform::AdNetworkPump::Tick(platform::Time::UnscaledDeltaTime());
}

void Ad::OnDestroy() {
  // An inert copy must not reset the networks the live service is using.
  if (!_active) return;
  _adList.clear();  // the providers detach from the networks first
  platform::Simulations::ResetAds();
}

bool Ad::Init() {
  const int lang = platform::Device::GetSystemLanguage();
  const bool chineseFirst = lang == platform::SystemLanguage::Chinese ||
                            lang == platform::SystemLanguage::ChineseSimplified;
  auto addPlacement = [this] {
    // A provider whose Init fails is destroyed here; the unit provider below stays whatever its
    // Init returns.
    if (auto p = MakePlacement(); p && p->Init()) _adList.push_back(std::move(p));
  };
  auto addUnit = [this] {
    if (auto p = MakeUnit()) {
      p->Init();
      _adList.push_back(std::move(p));
    }
  };
  if (chineseFirst) {
    addPlacement();
    addUnit();
  } else {
    addUnit();
    addPlacement();
  }
  return true;
}

void Ad::Request() {
  for (auto& p : _adList) p->Request();
}

bool Ad::IsInterstitial() {
  for (auto& p : _adList)
    if (p->IsInterstitial()) return true;
  return false;
}

bool Ad::ShowInterstitial(std::function<void()> close) {
  for (auto& p : _adList) {
    // The provider's answer, not a plain true: on false it never calls close,
    // and a caller told true would wait for ever.
    if (p->IsInterstitial()) return p->ShowInterstitial(std::move(close));
  }
  return false;
}

bool Ad::IsReward() {
  for (auto& p : _adList)
    if (p->IsReward()) return true;
  return false;
}

bool Ad::ShowReward(std::function<void(bool)> close) {
  for (auto& p : _adList) {
    if (p->IsReward()) return p->ShowReward(std::move(close));
  }
  return false;
}

bool Ad::ShowAd(bool skip, std::function<void()> close) {
  // -1 turns this gate off, and skip passes both gates without touching their state. With
  // _PauseCount 2, the two calls after a pass count 1 and 2 and are refused; the third counts 3,
  // passes and restarts at 0.
  if (_PauseCount != -1 && !skip) {
    ++_pauseCount;
    if (_pauseCount <= _PauseCount) {
      platform::Log::Info("Skip Count " + std::to_string(_pauseCount) + " " +
                          std::to_string(_PauseCount));
      return false;
    }
    _pauseCount = 0;
  }
  if (_AdsTime != -1 && !skip) {
    const auto now = platform::Clock::Now();
    // With _AdsTime 60, a pass at 12:00:00 sets 12:01:00, and calls up to and including that
    // moment are refused.
    if (_adsTime >= now) {
      platform::Log::Info("Skip Time " + platform::Clock::Format(_adsTime) + " " +
                          platform::Clock::Format(now));
      return false;
    }
    _adsTime = now + std::chrono::seconds(_AdsTime);
  }
  return ShowInterstitial(std::move(close));
}

void Ad::Describe(platform::ComponentType<Ad>& /*t*/) {}

}  // namespace stilts
