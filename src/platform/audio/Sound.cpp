#include "platform/audio/Sound.h"

#include <algorithm>
#include <cmath>

namespace platform {

Sound::Sound(std::string name, Recipe recipe)
    : name_(std::move(name)), pending_(std::make_unique<Pending>()) {
  pending_->recipe = std::move(recipe);
}

Sound::Sound(std::string name, Voicing voicing)
    : name_(std::move(name)), pending_(std::make_unique<Pending>()) {
  pending_->voicing = std::move(voicing);
  pending_->recipe = [v = pending_->voicing] { return v(1.0, 0); };
  family_ = pending_.get();
}

const std::vector<float>& Sound::Samples() const {
  if (pending_ && !pending_->made.load(std::memory_order_acquire))
    std::call_once(pending_->once, [this] {
      samples_ = pending_->recipe();
      pending_->recipe = nullptr;
      pending_->made.store(true, std::memory_order_release);
    });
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
  auto made = std::make_unique<Sound>(name_, pending_->voicing(ratio, take));
  made->family_ = pending_.get();
  const Sound& out = *made;
  kept.emplace(std::make_pair(cents, take), std::move(made));
  return out;
}

}  // namespace platform
