// The object-tag names the cubes and feet write and compare.
#pragma once

#include <array>
#include <string>

#include "game/Tags.h"

namespace stilts {

struct CustomTags {
  static constexpr const char* Block = "Block";
  static constexpr const char* End = "End";
  static constexpr const char* Destroy = "Destroy";

  // Valid for None, Block and End.
  static const std::string& GetTagsName(Tags tags);

 private:
  static const std::array<std::string, 3> TagsString;
};

}  // namespace stilts
