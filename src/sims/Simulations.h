// Stand-ins for the services outside the game: the two ad networks and the
// analytics client, simulated in-process (no network, no threads). They are
// started with a plain settings struct and reset as a whole; their events
// reach the game through AdNetworkPump on the game thread.
//
// Stands on the platform's services alone (log, time); never on the runtime
// or the game.
#pragma once

#include "sims/SimSettings.h"

namespace platform {

class Simulations {
 public:
  // Resets every simulation and starts them with these settings.
  static void Start(const SimSettings& settings);
  // Every simulation as before its start: no event queued, no ad on screen,
  // no client started, the ad settings read again at their next use. The
  // settings given at start stay.
  static void Reset();
  // The ad networks alone (the ad service ends its networks when it goes).
  static void ResetAds();
  static const SimSettings& Settings();
};

}  // namespace platform
