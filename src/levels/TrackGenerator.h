// Expands a level in the track format into scene nodes: "Road" surfaces,
// "Stack" pick-up groups, obstacle walls, "Water" areas, turn zones and the
// "End" finish steps. Registered as the scene-file generator "Track":
//
//   { "name": "Level3", "generate": { "type": "Track", "file": "levels/03.track" } }
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "levels/TrackLevel.h"

namespace stilts::app {

class TrackGenerator {
 public:
  // Track geometry shared with the character's content (legs closed and
  // spread put the columns at these distances from the centre line).
  static constexpr float kNarrowHalfSpacing = 0.3f;
  static constexpr float kWideHalfSpacing = 1.2f;
  static constexpr float kRoadHalfWidth = 1.7f;
  static constexpr float kPairPitch = 0.6f;
  static constexpr float kTurnRadius = 4.6f;  // the 1.5 s turn then runs at about the run speed
  static constexpr float kStepDepth = 1.0f;
  static constexpr float kStartPad = 4.0f;

  // Registers the "Track" generator with the scene files (again at each host start).
  static void Register();
  // Throws platform::Error "<shownAs>:<line>: ..." at the first piece that
  // lies on ground an earlier piece (or the run-up) already covers.
  static void CheckLayout(const TrackLevel& level, const std::string& shownAs);
  // Node descriptions (a JSON list) of the level, laid from the origin along +z.
  static nlohmann::json Expand(const TrackLevel& level);
  // The expansion of a level file (its parse is kept while the text is unchanged).
  static nlohmann::json ExpandedFile(const std::filesystem::path& file, const std::string& shownAs);
};

}  // namespace stilts::app
