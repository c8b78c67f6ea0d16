/*
 * Returns the system time or a stored instant, depending on one flag in state shared by the whole
 * process.
 */
#include "platform/services/Clock.h"

#include <ctime>

namespace platform {

namespace {
struct ClockState {
  bool frozen = false;
  LocalDateTime at{};
};
ClockState& State() {
  static ClockState s;
  return s;
}
}  // namespace

LocalDateTime Clock::Now() {
  const ClockState& s = State();
  return s.frozen ? s.at : std::chrono::system_clock::now();
}

void Clock::Set(LocalDateTime t) {
  State().frozen = true;
  State().at = t;
}

void Clock::Advance(std::chrono::milliseconds d) {
  // A running clock is first frozen at the present, so the step has a base; time then stands still
  // until the next call.
  if (!State().frozen) Set(std::chrono::system_clock::now());
  State().at += d;
}

void Clock::UseWallClock() {
  State().frozen = false;
}
bool Clock::IsFrozen() {
  return State().frozen;
}

std::string Clock::Format(LocalDateTime t) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

}  // namespace platform
