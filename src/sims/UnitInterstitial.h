// An interstitial of the simulated ad-unit network, for one ad unit. Made,
// loaded, shown once and destroyed by its owner; events of a destroyed
// interstitial are dropped.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "sims/UnitAdRequest.h"

namespace platform {

class UnitInterstitial {
 public:
  // Event slots, set by the owner; each runs on a pump tick.
  std::function<void()> OnAdLoaded;
  std::function<void(const std::string& message)> OnAdFailedToLoad;
  std::function<void()> OnAdOpening;
  std::function<void()> OnAdClosed;
  std::function<void()> OnAdLeavingApplication;
  // A show that was started and then could not put the ad on screen.
  std::function<void(const std::string& message)> OnAdFailedToShow;

  explicit UnitInterstitial(std::string adUnitId);
  ~UnitInterstitial();
  UnitInterstitial(const UnitInterstitial&) = delete;
  UnitInterstitial& operator=(const UnitInterstitial&) = delete;

  void LoadAd(const UnitAdRequest& request);
  bool IsLoaded() const;
  void Show();
  void Destroy();
  bool IsDestroyed() const;

  // Interstitial objects alive now (made and not destroyed), for tests.
  static int LiveCount();
  static int CreatedCount();

  struct State;  // opaque; queued events hold it weakly

 private:
  std::shared_ptr<State> state_;
};

}  // namespace platform
