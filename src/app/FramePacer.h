// Caps the window's frame rate at the display's refresh (60 Hz when the
// display does not say): after each frame the loop sleeps until the next
// frame is due, so an idle menu costs little even where vsync is ignored.
#pragma once

#include <chrono>

namespace stilts::app {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kFallbackHz = 60;

  // refreshHz <= 0 (unknown) means 60.
  explicit FramePacer(int refreshHz);

  Clock::duration Period() const { return period_; }
  // How long to sleep after a frame that ended at `now` so that frames start
  // one period apart. A frame later than a whole period starts the count
  // afresh instead of hurrying to catch up.
  Clock::duration WaitAfterFrame(Clock::time_point now);
  // WaitAfterFrame from the clock, then sleeps that long.
  void Pace();

 private:
  Clock::duration period_;
  Clock::time_point next_{};
  bool started_ = false;
};

}  // namespace stilts::app
