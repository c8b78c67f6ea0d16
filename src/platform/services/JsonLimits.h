// Limits on the shape of JSON text, checked before it is parsed: how deep
// lists and objects nest and how many items one of them holds. The readers
// that walk a parsed document recurse, so depth must be bounded up front.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

class JsonLimits {
 public:
  static constexpr int kMaxDepth = 256;
  static constexpr size_t kMaxItems = 100000;

  // Empty when the text keeps to the limits, else where and which limit:
  // "line 3, column 7: lists and objects nest deeper than 256 levels (the limit)".
  // Text that is not JSON passes; the parser reports it.
  static std::string Check(std::string_view text, int maxDepth = kMaxDepth,
                           size_t maxItems = kMaxItems);
};

}  // namespace platform
