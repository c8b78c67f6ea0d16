/*
 * Scans the text once, without parsing it, keeping a stack of item counts for the open lists and
 * objects, and stops at the first limit broken.
 */
#include "platform/services/JsonLimits.h"

#include <vector>

namespace platform {

std::string JsonLimits::Check(std::string_view text, int maxDepth, size_t maxItems) {
  std::vector<size_t> items;  // commas seen in each open list or object, plus one
  size_t line = 1, column = 0;
  bool inString = false, escaped = false;
  auto at = [&] { return "line " + std::to_string(line) + ", column " + std::to_string(column); };
  for (char c : text) {
    ++column;
    if (c == '\n') {
      ++line;
      column = 0;
    }
    // Brackets and commas inside strings do not count, and an escaped quote does not end the
    // string.
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        // Tested before the push: with maxDepth 2, "[[[" fails at column 3.
        if (static_cast<int>(items.size()) >= maxDepth)
          return at() + ": lists and objects nest deeper than " + std::to_string(maxDepth) +
                 " levels (the limit)";
        items.push_back(1);
        break;
      case ']':
      case '}':
        if (!items.empty()) items.pop_back();
        break;
      case ',':
        // Counts start at 1, so with maxItems 3 the third comma of "[1,2,3,4]" fails.
        if (!items.empty() && ++items.back() > maxItems)
          return at() + ": a list or object holds more than " + std::to_string(maxItems) +
                 " items (the limit)";
        break;
      default:
        break;
    }
  }
  return {};
}

}  // namespace platform
