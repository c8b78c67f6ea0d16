// Physics layers by number and name. The standard names are built in;
// content/layers.json may name more ({"8": "Player", ...}).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

class Layers {
 public:
  static constexpr int kCount = 32;
  static constexpr int kDefault = 0;
  static constexpr int kIgnoreRaycast = 2;
  static constexpr int kWater = 4;
  static constexpr int kUI = 5;

  // -1 for a name no layer has.
  static int NameToLayer(std::string_view name);
  static const std::string& LayerToName(int layer);
  static void SetName(int layer, std::string name);
  // Reads extra names; throws platform::Error naming the file and the problem.
  static void LoadNames(const std::filesystem::path& file);
  // The default selection of ray casts: every layer but "Ignore Raycast".
  static constexpr unsigned kDefaultRaycastMask = ~(1u << kIgnoreRaycast);
};

}  // namespace platform
