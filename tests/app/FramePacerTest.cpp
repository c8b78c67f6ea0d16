// The window's frame cap: the sleep after each frame fills the frame up to
// the display's period (60 Hz when unknown), without drift and without a
// burst after a slow frame. Times are given, not measured.
#include <gtest/gtest.h>

#include <chrono>

#include "app/FramePacer.h"

namespace stilts::app {
namespace {

using namespace std::chrono_literals;
using Clock = FramePacer::Clock;

TEST(FramePacer, PeriodFollowsTheRefreshRateWithSixtyWhenUnknown) {
  struct Case {
    int hz;
    double seconds;
  };
  for (Case c : {Case{60, 1.0 / 60}, Case{144, 1.0 / 144}, Case{0, 1.0 / 60}, Case{-5, 1.0 / 60}}) {
    FramePacer p(c.hz);
    EXPECT_NEAR(std::chrono::duration<double>(p.Period()).count(), c.seconds, 1e-9) << c.hz;
  }
}

TEST(FramePacer, AFastFrameSleepsTheRestOfItsPeriod) {
  FramePacer p(60);
  Clock::time_point t{};
  EXPECT_EQ(p.WaitAfterFrame(t), p.Period());  // the first frame starts the count
  t += p.Period() + 2ms;                       // slept, then 2 ms of work
  EXPECT_EQ(p.WaitAfterFrame(t), p.Period() - 2ms);
}

TEST(FramePacer, FramesStayOnTheirGridWithoutDrift) {
  FramePacer p(60);
  Clock::time_point t{};
  Clock::time_point start = t;
  p.WaitAfterFrame(t);
  t += p.Period();
  for (int frame = 1; frame <= 600; ++frame) {
    t += 3ms;  // work
    t += p.WaitAfterFrame(t);
  }
  EXPECT_EQ(t - start, 601 * p.Period());
}

TEST(FramePacer, ASlowFrameIsNotFollowedByAnUnpacedBurst) {
  FramePacer p(60);
  Clock::time_point t{};
  p.WaitAfterFrame(t);
  t += 100ms;  // a long frame
  EXPECT_EQ(p.WaitAfterFrame(t), Clock::duration::zero());
  t += 1ms;
  EXPECT_EQ(p.WaitAfterFrame(t), p.Period() - 1ms);  // paced again at once
}

}  // namespace
}  // namespace stilts::app
