// The ad service as the end screen asks it: an interstitial before the next
// attempt, a rewarded video for double coins. The service stands above the
// screens (its rewarded-video buttons pay into the progress store), so it
// implements this, and its folder tells this one where the service is found.
#pragma once

#include <functional>

namespace stilts {

class AdBreak {
 public:
  // The ad service, or null while there is none.
  static AdBreak* Current() { return find_ ? find_() : nullptr; }
  static void SetFinder(AdBreak* (*find)()) { find_ = find; }

  // True when an ad shows; `close` is then called once, when it has closed.
  virtual bool ShowAd(bool skip, std::function<void()> close) = 0;
  // True when a video shows; `close` then says whether it earned the reward.
  virtual bool ShowReward(std::function<void(bool)> close) = 0;

 protected:
  ~AdBreak() = default;

 private:
  static inline AdBreak* (*find_)() = nullptr;
};

}  // namespace stilts
