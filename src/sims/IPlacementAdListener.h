// Receiver of the simulated placement network's events (on pump ticks).
#pragma once

#include <string>

#include "sims/PlacementShowResult.h"

namespace platform {

class IPlacementAdListener {
 public:
  virtual ~IPlacementAdListener() = default;
  virtual void OnAdsReady(const std::string& placementId) = 0;
  virtual void OnAdsDidError(const std::string& message) = 0;
  virtual void OnAdsDidStart(const std::string& placementId) = 0;
  virtual void OnAdsDidFinish(const std::string& placementId, PlacementShowResult result) = 0;
};

}  // namespace platform
