// The host log: information, warning and error lines. Every line goes to an
// in-memory sink that tests read and, unless switched off, to standard error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  static void Info(std::string_view text);
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
  static void Write(LogLevel level, std::string_view text);

  // The sink keeps the most recent lines, oldest first (a bounded window, so long runs
  // stay small); once full, each new line takes the place of the oldest.
  static const std::vector<LogLine>& Lines();
  static void Clear();
  static bool Contains(std::string_view text);  // some line equals text
  static int Count(std::string_view text);      // lines equal to text
  static bool AnyStartsWith(std::string_view prefix);

  static void SetEcho(bool echo);             // copy lines to standard error
  static void SetSinkLimit(size_t maxLines);  // 0 keeps nothing; fewer drops the oldest
};

}  // namespace platform
