#include "app/FramePacer.h"

#include <thread>

namespace stilts::app {

FramePacer::FramePacer(int refreshHz)
    : period_(std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(1.0 / (refreshHz > 0 ? refreshHz : kFallbackHz)))) {}

FramePacer::Clock::duration FramePacer::WaitAfterFrame(Clock::time_point now) {
  if (!started_) {
    started_ = true;
    next_ = now;
  }
  next_ += period_;
  if (now >= next_) {
    // Behind by a whole frame or more: no burst of unpaced frames to catch up.
    next_ = now;
    return Clock::duration::zero();
  }
  return next_ - now;
}

void FramePacer::Pace() {
  const Clock::duration wait = WaitAfterFrame(Clock::now());
  if (wait > Clock::duration::zero()) std::this_thread::sleep_for(wait);
}

}  // namespace stilts::app
