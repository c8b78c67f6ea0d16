/*
 * Holds samples that are either given at once or made by a recipe on first need; Length and Peak
 * go through Samples and so trigger it too.
 */
#include "platform/audio/Sound.h"

#include <algorithm>
#include <cmath>

namespace platform {

Sound::Sound(std::string name, Recipe recipe)
    : name_(std::move(name)), pending_(std::make_unique<Pending>()) {
  pending_->recipe = std::move(recipe);
}

const std::vector<float>& Sound::Samples() const {
  if (pending_ && !pending_->made.load(std::memory_order_acquire))
    std::call_once(pending_->once, [this] {
      samples_ = pending_->recipe();
      pending_->recipe = nullptr;
      // Pairs with the acquire loads: a thread that sees the flag set also sees the filled
      // samples.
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

}  // namespace platform
