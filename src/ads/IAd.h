// An ad provider. A show operation that returns true calls its close
// callback once, later, on the game thread; one that returns false never does.
#pragma once

#include <functional>

namespace stilts {

class IAd {
 public:
  virtual ~IAd() = default;
  virtual bool Init() = 0;
  virtual void Request() = 0;
  virtual bool IsInterstitial() = 0;
  virtual bool ShowInterstitial(std::function<void()> close) = 0;
  virtual bool IsReward() = 0;
  // close(isReward): true when the viewer earned the reward.
  virtual bool ShowReward(std::function<void(bool)> close) = 0;
};

}  // namespace stilts
