// Which theme covers which levels (content/themes/themes.json): spans of
// levels from level 1 on; past the last span the list starts over.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ui/Theme.h"

namespace stilts {

class ThemeList {
 public:
  struct Span {
    int from = 1, to = 10;
    Theme theme;
  };
  std::vector<Span> spans;  // in level order, with no gap or overlap, from level 1
  // The generator's own track shades by name, as it lays them.
  std::map<std::string, platform::Color> trackShades;

  // The theme of a level (levels past the last span start the list over;
  // levels below 1 count as level 1); null when the list is empty.
  const Theme* For(int level) const;

  static ThemeList Load(const std::filesystem::path& contentDir);
  // The shipped list, loaded once per content folder.
  static const ThemeList& Shipped();
};

}  // namespace stilts
