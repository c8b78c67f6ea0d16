/*
 * Passes enable changes and routine calls on to the current Runtime, and takes a destroyed
 * component out of its scene's draw list.
 */
#include "platform/core/Component.h"

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/services/Time.h"

namespace platform {

Component::~Component() {
  if (host_.drawScene) host_.drawScene->RemoveDrawable(this);
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Until the scene has started, only the flag changes and the runtime hears nothing.
  if (node_ && node_->GetScene() && node_->GetScene()->Started() && Runtime::Exists())
    Runtime::Current().OnEnabledChanged(this);
}

bool Component::IsActiveAndEnabled() const {
  return enabled_ && node_ && node_->ActiveInHierarchy() && host_.enabledCalled;
}

RoutineId Component::StartRoutine(Routine routine) {
  return Runtime::Current().StartRoutine(this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) {
  Runtime::Current().StopRoutine(id);
}
void Component::StopAllRoutines() {
  Runtime::Current().StopRoutinesOf(this);
}

void WaitForSeconds::await_suspend(Routine::Handle h) const noexcept {
  h.promise().wait = RoutineWait::Seconds;
  // Stored as a point in game time, not a countdown: 2 seconds awaited at time 10 gives 12.
  h.promise().resumeAt = Time::GameTime() + seconds;
}

}  // namespace platform
