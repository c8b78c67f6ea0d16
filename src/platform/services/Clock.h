// The device's local date and time. Tests and the headless runner set it or
// move it; otherwise it follows the wall clock.
#pragma once

#include <chrono>
#include <string>

namespace platform {

using LocalDateTime = std::chrono::system_clock::time_point;

class Clock {
 public:
  static LocalDateTime Now();
  // Freeze the clock at t; Advance moves a frozen clock on.
  static void Set(LocalDateTime t);
  static void Advance(std::chrono::milliseconds d);
  static void UseWallClock();
  static bool IsFrozen();
  // The host's default text form: "yyyy-MM-dd HH:mm:ss" in local time.
  static std::string Format(LocalDateTime t);
};

}  // namespace platform
