/*
 * Collects log lines in memory and, while echo is on, prints them to stderr. Every level goes
 * through Write, and the queries search the same stored list.
 */
#include "platform/Log.h"

#include <cstdio>

namespace platform {

namespace {
struct LogState {
  std::vector<LogLine> lines;
  bool echo = true;
  size_t limit = 20000;
};
LogState& State() {
  // Built on first use, so logging also works while other static objects are being constructed.
  static LogState s;
  return s;
}
}  // namespace

void Log::Info(std::string_view t) {
  Write(LogLevel::Info, t);
}
void Log::Warning(std::string_view t) {
  Write(LogLevel::Warning, t);
}
void Log::Error(std::string_view t) {
  Write(LogLevel::Error, t);
}

void Log::Write(LogLevel level, std::string_view text) {
  LogState& s = State();
  if (s.echo) {
    const char* tag =
        level == LogLevel::Info ? "info" : (level == LogLevel::Warning ? "warn" : "error");
    // The precision argument is needed because a string_view need not end in a null.
    std::fprintf(stderr, "[%s] %.*s\n", tag, static_cast<int>(text.size()), text.data());
  }
  // Drops the older half in one go, so the costly shift is rare: at 20000 lines, 10000 go and the
  // new one makes 10001.
  if (s.lines.size() >= s.limit)
    s.lines.erase(s.lines.begin(), s.lines.begin() + static_cast<long>(s.limit / 2));
  s.lines.push_back({level, std::string(text)});
}

const std::vector<LogLine>& Log::Lines() {
  return State().lines;
}
void Log::Clear() {
  State().lines.clear();
}

bool Log::Contains(std::string_view text) {
  return Count(text) > 0;
}

// Counts lines equal to the whole text, not lines that merely contain it.
int Log::Count(std::string_view text) {
  int n = 0;
  for (const LogLine& l : State().lines)
    if (l.text == text) ++n;
  return n;
}

bool Log::AnyStartsWith(std::string_view prefix) {
  for (const LogLine& l : State().lines)
    if (std::string_view(l.text).substr(0, prefix.size()) == prefix) return true;
  return false;
}

void Log::SetEcho(bool echo) {
  State().echo = echo;
}
void Log::SetSinkLimit(size_t maxLines) {
  // At least 2, since half of 1 rounds to 0 and Write would then drop nothing.
  State().limit = maxLines < 2 ? 2 : maxLines;
}

}  // namespace platform
