#include "platform/services/Log.h"

#include <algorithm>
#include <cstdio>

namespace platform {

namespace {

// A line's text that needs the heap gets at least this much room, so that once
// the sink has wrapped, later lines (most are shorter) reuse it without allocating.
constexpr size_t kLineReserve = 96;

// The sink is a ring once it holds `limit` lines: `head` is then the oldest
// line, which the next one overwrites in place. Lines() puts them back in order.
struct LogState {
  std::vector<LogLine> lines;
  size_t head = 0;
  bool echo = true;
  size_t limit = 20000;

  void Straighten() {
    if (head == 0) return;
    std::rotate(lines.begin(), lines.begin() + static_cast<long>(head), lines.end());
    head = 0;
  }
};
LogState& State() {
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
    std::fprintf(stderr, "[%s] %.*s\n", tag, static_cast<int>(text.size()), text.data());
  }
  if (s.limit == 0) return;
  if (s.lines.size() < s.limit) {
    s.Straighten();  // the limit was raised after the ring wrapped
    LogLine line{level, {}};
    // A text that needs the heap anyway gets room for longer ones too.
    if (text.size() > line.text.capacity()) line.text.reserve(std::max(text.size(), kLineReserve));
    line.text.assign(text);
    s.lines.push_back(std::move(line));
    return;
  }
  LogLine& oldest = s.lines[s.head];
  oldest.level = level;
  oldest.text.assign(text);
  s.head = (s.head + 1) % s.lines.size();
}

const std::vector<LogLine>& Log::Lines() {
  LogState& s = State();
  s.Straighten();
  return s.lines;
}
void Log::Clear() {
  LogState& s = State();
  s.lines.clear();
  s.head = 0;
}

bool Log::Contains(std::string_view text) {
  return Count(text) > 0;
}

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
  LogState& s = State();
  s.limit = maxLines;
  if (s.lines.size() <= maxLines) return;
  s.Straighten();
  s.lines.erase(s.lines.begin(), s.lines.begin() + static_cast<long>(s.lines.size() - maxLines));
}

}  // namespace platform
