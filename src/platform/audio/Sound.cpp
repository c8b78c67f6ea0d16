/*
 * Makes a sound's samples on demand and only once. The constructors here wrap their source as a
 * step function, which MakeStep runs under a mutex and Samples repeats until it reports the end.
 * At builds other pitches and takes from the voicing and keeps them.
 */
#include "platform/audio/Sound.h"

#include <algorithm>
#include <cmath>

namespace platform {

Sound::Sound(std::string name, Recipe recipe)
    : name_(std::move(name)), pending_(std::make_unique<Pending>()) {
  pending_->steps = [r = std::move(recipe)](std::vector<float>& out) {
    out = r();
    return true;
  };
}

Sound::Sound(std::string name, Voicing voicing)
    : name_(std::move(name)), pending_(std::make_unique<Pending>()) {
  pending_->voicing = std::move(voicing);
  pending_->steps = [v = pending_->voicing](std::vector<float>& out) {
    out = v(1.0, 0);
    return true;
  };
  // The address of the heap state, unlike that of the Sound, survives a move.
  family_ = pending_.get();
}

Sound::Sound(std::string name, Steps steps)
    : name_(std::move(name)), pending_(std::make_unique<Pending>()) {
  pending_->steps = std::move(steps);
}

bool Sound::MakeStep() const {
  // No pending state means the samples were given outright. The acquire pairs with the release
  // store below, so whoever sees made set also sees samples_ filled.
  if (!pending_ || pending_->made.load(std::memory_order_acquire)) return true;
  std::lock_guard lock(pending_->makeMutex);
  // Another thread may have finished it while this one waited for the lock.
  if (pending_->made.load(std::memory_order_relaxed)) return true;
  if (!pending_->steps(pending_->building)) return false;
  samples_ = std::move(pending_->building);
  pending_->building = {};
  pending_->steps = nullptr;
  pending_->made.store(true, std::memory_order_release);
  return true;
}

const std::vector<float>& Sound::Samples() const {
  while (!MakeStep()) {
  }
  return samples_;
}

bool Sound::Made() const {
  return !pending_ || pending_->made.load(std::memory_order_acquire);
}

float Sound::Peak() const {
  float peak = 0;
  for (float s : Samples()) peak = std::max(peak, std::fabs(s));
  return peak;
}

const Sound& Sound::At(int cents, uint32_t take) const {
  if ((cents == 0 && take == 0) || !pending_ || !pending_->voicing) return *this;
  std::lock_guard lock(pending_->voicingsMutex);
  auto& kept = pending_->voicings;
  auto it = kept.find({cents, take});
  if (it != kept.end()) return *it->second;
  if (kept.size() >= kMaxVoicings) return *this;
  const double ratio = std::exp2(cents / 1200.0);
  // The voicing runs right here, under the lock.
  auto made = std::make_unique<Sound>(name_, pending_->voicing(ratio, take));
  made->family_ = pending_.get();
  const Sound& out = *made;
  kept.emplace(std::make_pair(cents, take), std::move(made));
  return out;
}

}  // namespace platform
