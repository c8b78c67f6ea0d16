#include "game/CustomTags.h"

namespace stilts {

const std::array<std::string, 3> CustomTags::TagsString = {"", "Block", "End"};

const std::string& CustomTags::GetTagsName(Tags tags) {
  auto i = static_cast<size_t>(tags);
  // A role without a name (Max, or a bad value from content) is read as no tag
  // rather than indexing past the table.
  if (i >= TagsString.size()) return TagsString[0];
  return TagsString[i];
}

}  // namespace stilts
