// How a shown ad of the simulated networks ends.
#pragma once

#include <optional>
#include <string_view>

namespace platform {

enum class AdOutcome {
  Finished,         // watched to the end (a rewarded video earns its reward)
  Closed,           // closed by the viewer before the end
  Skipped,          // skipped before the end
  Failed,           // could not be shown at all
  LeftApplication,  // the viewer tapped through, then came back and closed it
};

std::optional<AdOutcome> AdOutcomeFromName(std::string_view name);
std::string_view AdOutcomeName(AdOutcome outcome);

}  // namespace platform
