// Changes the ad networks' settings for the rest of a test. The harness's host
// starts every simulation afresh, with the settings of content/config.json.
#pragma once

#include "sims/AdNetworkConfig.h"

namespace stilts::test {

template <class F>
void EditAdConfig(F edit) {
  platform::AdNetworkConfig c = platform::AdNetworkConfig::Current();
  edit(c);
  platform::AdNetworkConfig::SetCurrent(std::move(c));
}

}  // namespace stilts::test
