// Delivers the events of the simulated ad networks on the game thread. The
// clients post events here instead of calling their listeners directly; Tick
// runs the ones that are due. Time is unscaled real time, so ads load and end
// while the game's time scale is 0. No threads anywhere.
//
// The game drives it: the ad service component calls Tick once per frame with
// Time::UnscaledDeltaTime(). An event posted while Tick runs is delivered on a
// later Tick, never in the same one, so a failed load that reloads at once
// cannot spin within one frame.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

class AdNetworkPump {
 public:
  // Runs fn on the first Tick at least delaySeconds after now (0: the next Tick).
  // Returns the event's number, for Cancel.
  static uint64_t Post(double delaySeconds, std::function<void()> fn);
  // Drops a queued event; one already run or dropped is left alone.
  static void Cancel(uint64_t event);
  // Moves the pump's clock on, advances the ad on screen, runs due events.
  static void Tick(double unscaledSeconds);
  static double Now();
  static size_t Pending();
  // Drops every queued event and resets the clock (tests, a fresh run).
  static void Reset();
};

}  // namespace platform
