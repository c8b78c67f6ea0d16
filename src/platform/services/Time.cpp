#include "platform/services/Time.h"

namespace platform {

Time::State& Time::Mutable() {
  static State s;
  return s;
}

float Time::DeltaTime() {
  return Mutable().inFixedStep ? kFixedDeltaTime : Mutable().deltaTime;
}
float Time::UnscaledDeltaTime() {
  return Mutable().unscaledDeltaTime;
}
float Time::TimeScale() {
  return Mutable().timeScale;
}
void Time::SetTimeScale(float scale) {
  Mutable().timeScale = scale < 0 ? 0 : scale;
}
double Time::GameTime() {
  return Mutable().gameTime;
}
double Time::UnscaledTime() {
  return Mutable().unscaledTime;
}
int64_t Time::FrameCount() {
  return Mutable().frameCount;
}
int64_t Time::FixedStepCount() {
  return Mutable().fixedStepCount;
}
bool Time::InFixedStep() {
  return Mutable().inFixedStep;
}

}  // namespace platform
