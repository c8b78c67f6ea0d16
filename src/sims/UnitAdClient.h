// The simulated ad-unit network library: started once per run, then serves
// each kind of ad from its own ad-unit identifier (UnitInterstitial,
// UnitRewardedVideo). Behaviour comes from AdNetworkConfig; events go through
// AdNetworkPump.
#pragma once

#include <functional>
#include <string>

namespace platform {

class UnitAdClient {
 public:
  // Starts the library; onComplete runs on a later pump tick. Further calls only
  // queue their callback.
  static void Initialize(std::function<void()> onComplete);
  static bool IsInitialized();
  static int InitializeCalls();
  // An ad-unit identifier the library accepts: of the identifier form in the
  // settings (publisher prefix and number, separator, ad-unit number).
  static bool IsValidAdUnitId(const std::string& id);
  static void Reset();
};

}  // namespace platform
