// An ad request of the simulated ad-unit network. The game sends the
// library's default settings; the fields exist for what a request can carry.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct UnitAdRequest {
  std::vector<std::string> keywords;
  bool childDirected = false;
};

}  // namespace platform
