/*
 * Plays simple procedural clips by moving and turning the component's node. Play, SetBool and
 * SetTrigger choose the current state; each update advances its time, works out a phase from 0 to
 * 1 and turns that into an offset and a rotation. The pose is added on top of the node's own
 * transform and taken off again on disable.
 */
#include "platform/anim/Animator.h"

#include <cmath>

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Node.h"
#include "platform/services/Time.h"

namespace platform {

const AnimState* Animator::Find(const std::string& name) const {
  for (const AnimState& s : states)
    if (s.name == name) return &s;
  return nullptr;
}

void Animator::SetBool(const std::string& name, bool value) {
  bools_[name] = value;
  for (const AnimState& s : states) {
    if (s.whileBool != name) continue;
    // Setting true again while the state is already playing does not restart it.
    if (value && current_ != s.name)
      Play(s.name);
    else if (!value && current_ == s.name)
      Play(defaultState.empty() && !states.empty() ? states.front().name : defaultState);
  }
}

bool Animator::GetBool(const std::string& name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

void Animator::SetTrigger(const std::string& name) {
  if (Find(name)) {
    Play(name);
    return;
  }
  // No state has this name, so the trigger stays pending until ResetTrigger.
  triggers_[name] = true;
}

bool Animator::TriggerPending(const std::string& name) const {
  auto it = triggers_.find(name);
  return it != triggers_.end() && it->second;
}

void Animator::ResetTrigger(const std::string& name) {
  triggers_.erase(name);
}

void Animator::Play(const std::string& state) {
  const AnimState* s = Find(state);
  if (!s) return;
  current_ = state;
  time_ = 0;
  // One count per state, sized once: a state played for the first time allocates nothing.
  if (playCounts_.size() < states.size()) playCounts_.resize(states.size(), 0);
  // Counts are indexed by position in states, so reordering that list would assign them to other
  // states.
  ++playCounts_[static_cast<size_t>(s - states.data())];
}

int Animator::PlayCount(const std::string& state) const {
  const AnimState* s = Find(state);
  size_t i = s ? static_cast<size_t>(s - states.data()) : playCounts_.size();
  return i < playCounts_.size() ? playCounts_[i] : 0;
}

void Animator::Start() {
  if (playCounts_.size() < states.size()) playCounts_.resize(states.size(), 0);
  // A state played before Start is kept. Entering the default here does not add to its play count.
  if (current_.empty()) {
    const std::string& d =
        defaultState.empty() && !states.empty() ? states.front().name : defaultState;
    if (Find(d)) {
      current_ = d;
      time_ = 0;
    }
  }
}

// Removes the last pose before adding the new one, so movement by other code survives. With y at
// 1.2, of which 0.2 was applied, a new offset of 0.3 gives 1.3.
void Animator::ApplyPose(Vec3 offset, Quat rotation) {
  Node* n = GetNode();
  n->SetLocalPosition(n->LocalPosition() - appliedOffset_ + offset);
  n->SetLocalRotation(n->LocalRotation() * appliedRotation_.Inverse() * rotation);
  appliedOffset_ = offset;
  appliedRotation_ = rotation;
}

void Animator::OnAnimatorUpdate() {
  const AnimState* s = Find(current_);
  if (!s) return;
  time_ += Time::DeltaTime() * speed;
  // A zero or negative duration becomes half a second, which also avoids dividing by zero below.
  float d = s->duration > 0 ? s->duration : 0.5f;
  if (time_ >= d && !s->loop) {
    const std::string& next =
        defaultState.empty() && !states.empty() ? states.front().name : defaultState;
    // A finished state gives way to the default, unless it is the default itself, the default does
    // not exist, or its own bool is still true.
    if (next != current_ && Find(next) && (s->whileBool.empty() || !GetBool(s->whileBool))) {
      current_ = next;
      time_ = 0;
      s = Find(current_);
      d = s->duration > 0 ? s->duration : 0.5f;
    } else {
      // Holds the last frame: phase stays at 1.
      time_ = d;
    }
  }
  // With d at 0.5 and time at 1.2, a looping state has 0.2 left over and a phase of 0.4.
  float phase = s->loop ? std::fmod(time_, d) / d : Clamp01(time_ / d);
  float a = s->amplitude;
  Vec3 off{};
  Quat rot{};
  const std::string& c = s->clip;
  if (c == "walk") {
    // The absolute sine gives two bumps per cycle, both upward.
    off.y = a * std::fabs(std::sin(phase * 2 * kPi));
  } else if (c == "hop") {
    // Half a sine wave: zero at both ends, highest at phase 0.5.
    off.y = a * std::sin(phase * kPi);
  } else if (c == "dip") {
    off.y = -a * std::sin(phase * kPi);
  } else if (c == "spin") {
    rot = Quat::AngleAxis(360.0f * phase, {0, 1, 0});
    off.y = a * std::fabs(std::sin(phase * 2 * kPi));
  } else if (c == "sway") {
    // An amplitude of 1 swings 30 degrees to each side.
    rot = Quat::AngleAxis(a * 30.0f * std::sin(phase * 2 * kPi), {0, 0, 1});
  } else if (c == "stride") {
    rot = Quat::AngleAxis(a * 40.0f * std::sin(phase * 2 * kPi), {1, 0, 0});
  }
  // An unknown clip name arrives here with an empty pose, which clears the previous one.
  ApplyPose(off, rot);
}

void Animator::OnDisable() {
  ApplyPose({}, {});
}

void AnimState::Describe(RecordType<AnimState>& t) {
  t.Field("name", &AnimState::name)
      .Field("clip", &AnimState::clip)
      .Field("duration", &AnimState::duration)
      .Field("amplitude", &AnimState::amplitude)
      .Field("loop", &AnimState::loop)
      .Field("whileBool", &AnimState::whileBool);
}

void Animator::Describe(ComponentType<Animator>& t) {
  t.Field("states", &Animator::states)
      .Field("defaultState", &Animator::defaultState)
      .Field("speed", &Animator::speed);
}

}  // namespace platform
