// How a shown ad of the simulated placement network ended.
#pragma once

namespace platform {

enum class PlacementShowResult : int { Failed = 0, Skipped = 1, Finished = 2 };

}  // namespace platform
