// Game time as the components see it. Frame deltas are scaled by the global
// time scale; inside a fixed step DeltaTime() is the fixed delta.
#pragma once

#include <cstdint>

namespace platform {

class Time {
 public:
  static constexpr float kFixedDeltaTime = 0.02f;

  // Inline: components read these every frame.
  static float DeltaTime() { return state_.inFixedStep ? kFixedDeltaTime : state_.deltaTime; }
  static float UnscaledDeltaTime() { return state_.unscaledDeltaTime; }
  static float FixedDeltaTime() { return kFixedDeltaTime; }
  static float TimeScale() { return state_.timeScale; }
  // Negative values read as 0.
  static void SetTimeScale(float scale) { state_.timeScale = scale < 0 ? 0 : scale; }
  static double GameTime() { return state_.gameTime; }  // scaled seconds since the runtime began
  static double UnscaledTime() { return state_.unscaledTime; }
  static int64_t FrameCount() { return state_.frameCount; }
  static int64_t FixedStepCount() { return state_.fixedStepCount; }  // fixed steps run so far
  static bool InFixedStep() { return state_.inFixedStep; }

  // --- driven by the runtime
  struct State {
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    double gameTime = 0;
    double unscaledTime = 0;
    int64_t frameCount = 0;
    int64_t fixedStepCount = 0;
    bool inFixedStep = false;
  };
  static State& Mutable() { return state_; }

 private:
  static State state_;
};

}  // namespace platform
