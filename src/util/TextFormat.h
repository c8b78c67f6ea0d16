// Numbers appended to a text the caller keeps, so a log line or a label can be
// built in a buffer that is reused from one event to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace stilts {

class TextFormat {
 public:
  // Plain decimal digits, as std::to_string writes them.
  static void AppendInt(std::string& out, int64_t value);
  // The shortest text that reads back as the same float.
  static void AppendShortest(std::string& out, float value);
  static void AppendShortest(std::string& out, double value);
  // The same through printf and strtod, for libraries without floating-point
  // to_chars (AppendShortest falls back to it there).
  static void AppendShortestByDigits(std::string& out, float value);
  static void AppendShortestByDigits(std::string& out, double value);
  // An empty text with room for `capacity` bytes, for a buffer made before play starts.
  static std::string Reserved(size_t capacity);
};

}  // namespace stilts
