// What a session can see of the process-wide state, read without changing
// anything but the random source (its next numbers are part of the reading).
// Two readings compare equal when a session would start the same from them.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/anim/Tweens.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/core/Object.h"
#include "platform/services/Clock.h"
#include "platform/services/Device.h"
#include "platform/services/Input.h"
#include "platform/services/Log.h"
#include "platform/services/RandomSource.h"
#include "platform/services/Store.h"
#include "platform/services/Time.h"
#include "sims/AdDisplay.h"
#include "sims/AdNetworkPump.h"
#include "sims/AnalyticsClient.h"
#include "sims/PlacementAdClient.h"
#include "sims/UnitAdClient.h"
#include "sims/UnitRewardedVideo.h"

namespace stilts::test {

// A plain value: Read fills it from the services' static accessors, == compares it, and operator<<
// lets a failed expectation print both readings.
struct ProcessState {
  std::map<std::string, int32_t> store;
  // Counts, times and flags share one map as doubles, flags as 1 or 0, so a difference shows up
  // under its name in the printed reading.
  std::map<std::string, double> numbers;  // one entry per piece, by name
  std::vector<std::string> types;
  std::vector<int> random;

  // Two calls in a row normally differ in random even if nothing else happened, because the first
  // call uses up four numbers. Bring the source back to the same seed or state before the reading
  // that is to match.
  static ProcessState Read() {
    using namespace platform;
    ProcessState s;
    s.store = Store::All();
    s.numbers = {
        {"time.frame", static_cast<double>(Time::FrameCount())},
        {"time.game", Time::GameTime()},
        {"time.unscaled", Time::UnscaledTime()},
        {"time.scale", Time::TimeScale()},
        {"time.delta", Time::DeltaTime()},
        {"clock.frozen", Clock::IsFrozen() ? 1.0 : 0.0},
        {"input.held", Input::GetMouseButton(0) ? 1.0 : 0.0},
        {"input.x", Input::MousePosition().x},
        {"device.language", Device::GetSystemLanguage()},
        {"device.volume", Device::MasterVolume()},
        {"log.lines", static_cast<double>(Log::Lines().size())},
        {"tweens", static_cast<double>(Tweens::LiveCount())},
        {"objects", static_cast<double>(ObjectTable::LiveCount())},
        {"ads.pending", static_cast<double>(AdNetworkPump::Pending())},
        {"ads.now", AdNetworkPump::Now()},
        {"ads.shown", AdDisplay::Current() ? 1.0 : 0.0},
        {"ads.autoClose", AdDisplay::AutoClose() ? 1.0 : 0.0},
        {"unit.started", UnitAdClient::IsInitialized() ? 1.0 : 0.0},
        {"unit.startCalls", UnitAdClient::InitializeCalls()},
        {"unit.videoLoads", UnitRewardedVideo::Instance().LoadCalls()},
        {"unit.videoLoaded", UnitRewardedVideo::Instance().IsLoaded() ? 1.0 : 0.0},
        {"placement.started", PlacementAdClient::IsInitialized() ? 1.0 : 0.0},
        {"placement.listeners", PlacementAdClient::ListenerCount()},
        {"analytics.starts", AnalyticsClient::StartCount()},
        {"analytics.log", AnalyticsClient::LogEnabled() ? 1.0 : 0.0},
    };
    // Kept as a vector, so the order of the names counts in the comparison as well.
    s.types = ComponentRegistry::Instance().Names();
    // The generator's inner state is not read directly; four draws over about a billion values
    // show it instead. Sources in the same state give the same four, and a chance match is very
    // unlikely.
    for (int i = 0; i < 4; ++i) s.random.push_back(RandomSource::Range(0, 1 << 30));
    return s;
  }

  // The doubles are compared exactly, with no tolerance, so a clock that is off by the smallest
  // fraction makes two readings unequal.
  bool operator==(const ProcessState&) const = default;

  // Types are printed as a count, so readings that differ just in type names look alike here
  // although == tells them apart.
  friend std::ostream& operator<<(std::ostream& o, const ProcessState& s) {
    o << "store:";
    for (const auto& [k, v] : s.store) o << " " << k << "=" << v;
    for (const auto& [k, v] : s.numbers) o << "\n" << k << " " << v;
    o << "\ntypes: " << s.types.size() << "\nrandom:";
    for (int r : s.random) o << " " << r;
    return o;
  }
};

}  // namespace stilts::test
