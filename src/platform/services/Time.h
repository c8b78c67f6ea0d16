// Game time as the components see it. Frame deltas are scaled by the global
// time scale; inside a fixed step DeltaTime() is the fixed delta.
#pragma once

#include <cstdint>

namespace platform {

class Time {
 public:
  static constexpr float kFixedDeltaTime = 0.02f;

  static float DeltaTime();
  static float UnscaledDeltaTime();
  static float FixedDeltaTime() { return kFixedDeltaTime; }
  static float TimeScale();
  static void SetTimeScale(float scale);  // negative values read as 0
  static double GameTime();               // scaled seconds since the runtime began
  static double UnscaledTime();
  static int64_t FrameCount();
  static int64_t FixedStepCount();  // fixed steps run since the runtime began
  static bool InFixedStep();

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
  static State& Mutable();
};

}  // namespace platform
