// The simulated placement network library: started once with the game's
// identifier, it loads every configured placement by itself (and again after
// each show or failed load) and shows ads by placement name. Behaviour comes
// from AdNetworkConfig; events reach the listeners through AdNetworkPump.
#pragma once

#include <string>

#include "sims/IPlacementAdListener.h"

namespace platform {

class PlacementAdClient {
 public:
  static bool IsSupported();
  // Listeners are not owned; remove one before it goes away.
  static void AddListener(IPlacementAdListener* listener);
  static void RemoveListener(IPlacementAdListener* listener);
  // A game identifier the library accepts: 7 decimal digits. Later calls do nothing.
  static void Initialize(const std::string& gameId, bool testMode);
  static bool IsInitialized();
  static bool TestMode();
  static bool IsValidGameId(const std::string& gameId);

  // The default placement (the configured one) serves interstitials.
  static const std::string& DefaultPlacement();
  static bool IsReady();
  static bool IsReady(const std::string& placementId);
  static void Show();
  static void Show(const std::string& placementId);

  static int ListenerCount();
  static void Reset();
};

}  // namespace platform
