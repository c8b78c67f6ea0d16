#include "sims/AdNetworkPump.h"

#include <algorithm>

#include "sims/AdDisplay.h"

namespace platform {

namespace {

struct PumpState {
  double now = 0;
  uint64_t seq = 0;
  bool ticking = false;
  struct Item {
    double at;
    uint64_t seq;
    uint64_t minTick;  // not before this tick, so posts inside a Tick wait for the next
    std::function<void()> fn;
  };
  uint64_t tick = 0;
  std::vector<Item> queue;
};

PumpState& S() {
  static PumpState s;
  return s;
}

}  // namespace

uint64_t AdNetworkPump::Post(double delaySeconds, std::function<void()> fn) {
  auto& s = S();
  if (delaySeconds < 0) delaySeconds = 0;
  const uint64_t id = s.seq++;
  s.queue.push_back({s.now + delaySeconds, id, s.ticking ? s.tick + 1 : s.tick, std::move(fn)});
  return id;
}

void AdNetworkPump::Cancel(uint64_t event) {
  auto& q = S().queue;
  q.erase(
      std::remove_if(q.begin(), q.end(), [event](const auto& item) { return item.seq == event; }),
      q.end());
}

void AdNetworkPump::Tick(double unscaledSeconds) {
  auto& s = S();
  if (s.ticking) return;  // no re-entry from inside an event
  s.ticking = true;
  s.now += std::max(0.0, unscaledSeconds);
  AdDisplay::Advance(unscaledSeconds);
  // Deliver due events in time order, then posting order; events may post more.
  for (;;) {
    auto best = s.queue.end();
    for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
      if (it->at > s.now || it->minTick > s.tick) continue;
      if (best == s.queue.end() || it->at < best->at || (it->at == best->at && it->seq < best->seq))
        best = it;
    }
    if (best == s.queue.end()) break;
    auto fn = std::move(best->fn);
    s.queue.erase(best);
    fn();
  }
  ++s.tick;
  s.ticking = false;
}

double AdNetworkPump::Now() {
  return S().now;
}

size_t AdNetworkPump::Pending() {
  return S().queue.size();
}

void AdNetworkPump::Reset() {
  auto& s = S();
  s.queue.clear();
  s.now = 0;  // event numbers go on, so a stale number never names a new event
  s.tick = 0;
  AdDisplay::Reset();
}

}  // namespace platform
