// The part of the frame something happened in: one fixed step before its
// physics step, or the update phases after the fixed steps. Between two equal
// stamps taken in FixedUpdate, Update or LateUpdate no physics step has run.
#pragma once

#include <cstdint>

#include "platform/services/Time.h"

namespace stilts {

class PhaseStamp {
 public:
  static PhaseStamp Now() {
    PhaseStamp s;
    s.frame_ = platform::Time::FrameCount();
    s.step_ = platform::Time::FixedStepCount();
    s.fixed_ = platform::Time::InFixedStep();
    return s;
  }
  bool IsNow() const {
    const PhaseStamp now = Now();
    return frame_ == now.frame_ && step_ == now.step_ && fixed_ == now.fixed_;
  }

 private:
  int64_t frame_ = -1;
  int64_t step_ = -1;
  bool fixed_ = false;
};

}  // namespace stilts
