#include "platform/services/JsonLimits.h"

#include <vector>

namespace platform {

std::string JsonLimits::Check(std::string_view text, int maxDepth, size_t maxItems) {
  std::vector<size_t> items;  // commas seen in each open list or object, plus one
  // The place of a problem, counted only when there is one.
  auto at = [&](size_t pos) {
    size_t line = 1, lineStart = 0;
    for (size_t i = 0; i < pos; ++i)
      if (text[i] == '\n') ++line, lineStart = i + 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(pos - lineStart + 1);
  };
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    switch (text[i]) {
      case '"':
        // Past the string: what it holds never counts.
        for (++i; i < n && text[i] != '"'; ++i)
          if (text[i] == '\\') ++i;
        break;
      case '[':
      case '{':
        if (static_cast<int>(items.size()) >= maxDepth)
          return at(i) + ": lists and objects nest deeper than " + std::to_string(maxDepth) +
                 " levels (the limit)";
        items.push_back(1);
        break;
      case ']':
      case '}':
        if (!items.empty()) items.pop_back();
        break;
      case ',':
        if (!items.empty() && ++items.back() > maxItems)
          return at(i) + ": a list or object holds more than " + std::to_string(maxItems) +
                 " items (the limit)";
        break;
      default:
        break;
    }
  }
  return {};
}

}  // namespace platform
