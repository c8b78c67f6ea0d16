#include "platform/services/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace platform {

namespace {

// Bytes of text the sink keeps per line it may hold.
constexpr size_t kBytesPerLine = 64;
constexpr size_t kMinTextBytes = 4096;

// The sink is two rings allocated once, when the first line arrives or the
// limit changes: the lines (level, where the text is, how long) and one block
// of text that the texts follow each other in. A new line takes the place of
// the oldest ones, when the lines or the text room run out, so that writing a
// line never allocates. Lines() copies them out, oldest first, for readers.
struct LogState {
  struct Entry {
    LogLevel level;
    size_t at;    // offset of the text in `text`
    size_t size;  // bytes of text
  };
  // Left uninitialised (never read before written), so that a large sink costs
  // no page until lines fill it.
  std::unique_ptr<Entry[]> entries;  // ring of `slots` entries
  size_t slots = 0;
  size_t first = 0;  // oldest entry
  size_t count = 0;
  std::unique_ptr<char[]> text;  // ring of text
  size_t textSize = 0;
  size_t write = 0;  // where the next text begins
  bool echo = true;
  size_t limit = 20000;
  std::vector<LogLine> copy;  // what Lines() hands out

  void Make() {
    slots = limit;
    entries.reset(new Entry[slots]);
    textSize = std::max(kMinTextBytes, limit * kBytesPerLine);
    text.reset(new char[textSize]);
    first = count = write = 0;
  }
  void Drop() {
    entries.reset();
    text.reset();
    slots = textSize = first = count = write = 0;
  }
  Entry& At(size_t i) { return entries[(first + i) % slots]; }
  const Entry& At(size_t i) const { return entries[(first + i) % slots]; }
  std::string_view TextOf(const Entry& e) const { return {text.get() + e.at, e.size}; }
  void DropOldest() {
    first = (first + 1) % slots;
    --count;
  }
  // Texts lie in the ring in the order of their lines, so the oldest line
  // with a text is the next in the way: drops the lines up to it while its
  // text meets [from, from + n). Empty texts take no room.
  void FreeText(size_t from, size_t n) {
    while (true) {
      size_t k = 0;
      while (k < count && At(k).size == 0) ++k;
      if (k == count) return;
      const Entry& e = At(k);
      if (!(e.at < from + n && from < e.at + e.size)) return;
      for (size_t i = 0; i <= k; ++i) DropOldest();
    }
  }
  void Add(LogLevel level, std::string_view t) {
    if (slots != limit) Make();
    size_t n = std::min(t.size(), textSize);
    if (write + n > textSize) {
      // Texts never wrap: the room left at the back goes with the lines in
      // it, and the text starts again at the front.
      FreeText(write, textSize - write);
      write = 0;
    }
    FreeText(write, n);
    if (count == slots) DropOldest();
    if (n > 0) std::memcpy(text.get() + write, t.data(), n);
    entries[(first + count) % slots] = {level, write, n};
    ++count;
    write += n;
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
  s.Add(level, text);
}

const std::vector<LogLine>& Log::Lines() {
  LogState& s = State();
  s.copy.clear();
  for (size_t i = 0; i < s.count; ++i)
    s.copy.push_back({s.At(i).level, std::string(s.TextOf(s.At(i)))});
  return s.copy;
}
void Log::Clear() {
  LogState& s = State();
  s.first = s.count = s.write = 0;
  s.copy.clear();
}

bool Log::Contains(std::string_view text) {
  return Count(text) > 0;
}

int Log::Count(std::string_view text) {
  const LogState& s = State();
  int n = 0;
  for (size_t i = 0; i < s.count; ++i)
    if (s.TextOf(s.At(i)) == text) ++n;
  return n;
}

bool Log::AnyStartsWith(std::string_view prefix) {
  const LogState& s = State();
  for (size_t i = 0; i < s.count; ++i)
    if (s.TextOf(s.At(i)).substr(0, prefix.size()) == prefix) return true;
  return false;
}

void Log::SetEcho(bool echo) {
  State().echo = echo;
}
void Log::SetSinkLimit(size_t maxLines) {
  LogState& s = State();
  if (s.limit == maxLines) return;
  // The newest lines that fit the new limit are kept.
  std::vector<LogLine> kept = Lines();
  if (kept.size() > maxLines)
    kept.erase(kept.begin(), kept.begin() + static_cast<long>(kept.size() - maxLines));
  s.limit = maxLines;
  s.Drop();
  s.copy.clear();
  if (maxLines == 0) return;
  s.Make();
  for (const LogLine& l : kept) s.Add(l.level, l.text);
}

}  // namespace platform
