// The shared rewarded-video object of the simulated ad-unit network: one for
// the whole run. Every LoadAd starts a new load, loaded or not; a load still
// in flight is replaced by it (its result never comes), so however often the
// game asks, one load at a time is pending.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sims/UnitAdRequest.h"

namespace platform {

class UnitRewardedVideo {
 public:
  static UnitRewardedVideo& Instance();

  // Event slots, set by the owner; each runs on a pump tick.
  std::function<void()> OnAdLoaded;
  std::function<void(const std::string& message)> OnAdFailedToLoad;
  std::function<void()> OnAdOpening;
  std::function<void()> OnAdStarted;
  std::function<void(const std::string& type, double amount)> OnAdRewarded;
  std::function<void()> OnAdClosed;
  std::function<void()> OnAdLeavingApplication;
  // A show that was started and then could not put the video on screen.
  std::function<void(const std::string& message)> OnAdFailedToShow;

  void LoadAd(const UnitAdRequest& request, const std::string& adUnitId);
  bool IsLoaded() const { return loaded_; }
  void Show();

  int LoadCalls() const { return loadCalls_; }
  unsigned Generation() const { return generation_; }
  // Detaches every handler, forgets the loaded video and drops its pending events.
  void Reset();

 private:
  UnitRewardedVideo() = default;
  bool loaded_ = false;
  int loadCalls_ = 0;
  bool loading_ = false;
  uint64_t loadEvent_ = 0;   // the pump event of the load in flight
  unsigned generation_ = 0;  // moves on at Reset, so queued events of an older run are dropped
};

}  // namespace platform
