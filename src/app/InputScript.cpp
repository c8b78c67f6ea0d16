/*
 * Turns a text script into a sparse map from frame number to input and answers lookups on it.
 * Parse splits the text into lines, and each command writes into the entries of the frames it
 * covers, so several lines can build up one frame. A last pass over the map then carries pointer
 * positions forward, which At relies on when it answers for a frame without an entry. The first
 * problem throws, so a caller never gets a half-read script.
 */
#include "app/InputScript.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/services/BoundedFile.h"
#include "platform/services/Error.h"
#include "platform/services/QuotedText.h"

namespace stilts::app {

using platform::FrameInput;
using platform::Key;
using platform::Vec2;

namespace {

constexpr int64_t kMaxFrame = 100000000;
// Frames all commands together may cover (about 4.6 hours at 60 fps): one
// range line must not make the reader fill memory.
constexpr int64_t kMaxCovered = 1000000;

// Number and Count quote words[1] in their messages, so they may be called only once Parse has
// seen at least two words. shownAs is a reference to Parse's argument and must outlive the Line.
struct Line {
  const std::string& shownAs;
  int number;
  std::vector<std::string> words;

  [[noreturn]] void Fail(const std::string& problem) const {
    throw platform::Error(shownAs + ":" + std::to_string(number) + ": " + problem);
  }
  float Number(size_t i) const {
    if (i >= words.size()) Fail(words[1] + ": missing a coordinate");
    char* end = nullptr;
    errno = 0;
    float v = std::strtof(words[i].c_str(), &end);
    // The whole word must be consumed, so "12px" fails; isfinite is needed because strtof accepts
    // "nan" and "inf" without setting errno.
    if (*end != '\0' || errno != 0 || words[i].empty() || !std::isfinite(v))
      Fail(words[1] + ": " + platform::QuotedText::Of(words[i]) + " is not a number");
    return v;
  }
  // n includes the frame and the command: "5 tap 270" has three words against 4 and reports 2
  // expected, 1 found.
  void Count(size_t n) const {
    if (words.size() != n)
      Fail(words[1] + ": expected " + std::to_string(n - 2) + " value(s), found " +
           std::to_string(words.size() - 2));
  }
};

bool KeyByName(const std::string& name, Key& out) {
  static const std::pair<const char*, Key> kKeys[] = {
      {"A", Key::A}, {"Q", Key::Q},         {"W", Key::W},          {"S", Key::S},
      {"D", Key::D}, {"Space", Key::Space}, {"Escape", Key::Escape}};
  for (const auto& [n, k] : kKeys)
    if (name == n) {
      out = k;
      return true;
    }
  return false;
}

}  // namespace

// operator[] creates an idle entry on first touch; later commands for that frame modify the same
// one.
FrameInput& InputScript::Frame(int64_t frame) {
  return frames_[frame];
}

FrameInput InputScript::At(int64_t frame) const {
  auto it = frames_.find(frame);
  if (it != frames_.end()) return it->second;
  FrameInput idle;
  // An exact match is already ruled out, so the entry before lower_bound is the latest earlier
  // one; at begin() there is none and the pointer keeps its default.
  if (it = frames_.lower_bound(frame); it != frames_.begin())
    idle.pointer = std::prev(it)->second.pointer;
  return idle;
}

InputScript InputScript::Parse(const std::string& text, const std::string& shownAs) {
  InputScript s;
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  int64_t covered = 0;
  while (std::getline(in, raw)) {
    ++number;
    Line l{shownAs, number, {}};
    // A NUL would end a number early ("10\0" reads as 10): a script is text.
    if (size_t nul = raw.find('\0'); nul != std::string::npos)
      l.Fail("a NUL byte at column " + std::to_string(nul + 1) + " (a script is plain text)");
    if (size_t hash = raw.find('#'); hash != std::string::npos) raw.resize(hash);
    std::istringstream ws(raw);
    for (std::string w; ws >> w;) l.words.push_back(w);
    if (l.words.empty()) continue;
    if (l.words.size() < 2) l.Fail("expected \"FRAME COMMAND ...\"");

    // FRAME or FIRST-LAST
    int64_t first = 0, last = 0;
    {
      const std::string& f = l.words[0];
      size_t dash = f.find('-');
      auto parse = [&](const std::string& t) {
        char* end = nullptr;
        errno = 0;
        long long v = std::strtoll(t.c_str(), &end, 10);
        if (t.empty() || *end != '\0' || errno != 0 || v < 1 || v > kMaxFrame)
          l.Fail(platform::QuotedText::Of(f) + " is not a frame number (frames count from 1 to " +
                 std::to_string(kMaxFrame) + ")");
        return static_cast<int64_t>(v);
      };
      // Without a dash, substr(0, npos) is the whole word. "-5" leaves an empty first part, which
      // parse refuses.
      first = parse(f.substr(0, dash));
      last = dash == std::string::npos ? first : parse(f.substr(dash + 1));
      if (last < first)
        l.Fail("the range " + platform::QuotedText::Of(f) + " ends before it begins");
      // Checked before any entry is created; overlapping ranges count each time.
      covered += last - first + 1;
      if (covered > kMaxCovered)
        l.Fail("the script covers more than " + std::to_string(kMaxCovered) + " frames in all");
    }
    const std::string& cmd = l.words[1];
    auto each = [&](auto&& fn) {
      for (int64_t fr = first; fr <= last; ++fr) fn(s.Frame(fr), fr);
    };
    if (cmd == "down" || cmd == "hold" || cmd == "up") {
      l.Count(4);
      Vec2 p{l.Number(2), l.Number(3)};
      each([&](FrameInput& in, int64_t fr) {
        in.pointer = p;
        if (cmd == "up") {
          in.pointerUp = true;
          in.pointerHeld = false;
        } else {
          in.pointerHeld = true;
          // The press falls on the range's first frame only, and the OR keeps one set by an
          // earlier line.
          in.pointerDown = in.pointerDown || (cmd == "down" && fr == first);
        }
      });
    } else if (cmd == "tap") {
      l.Count(4);
      if (first != last) l.Fail("tap: give one frame (the release follows on the next)");
      Vec2 p{l.Number(2), l.Number(3)};
      FrameInput& d = s.Frame(first);
      d.pointer = p;
      d.pointerDown = d.pointerHeld = true;
      FrameInput& u = s.Frame(first + 1);
      u.pointer = p;
      u.pointerUp = true;
    } else if (cmd == "drag") {
      l.Count(6);
      if (first == last) l.Fail("drag: give a range of frames, FIRST-LAST");
      Vec2 a{l.Number(2), l.Number(3)}, b{l.Number(4), l.Number(5)};
      each([&](FrameInput& in, int64_t fr) {
        // The refusal of a single frame above keeps the divisor from zero. For "30-60 drag 270 700
        // 420 700", frame 45 gives t = 0.5 and x = 345.
        float t = static_cast<float>(fr - first) / static_cast<float>(last - first);
        in.pointer = a + (b - a) * t;
        in.pointerDown = fr == first;
        in.pointerHeld = fr != last;
        in.pointerUp = fr == last;
      });
    } else if (cmd == "key" || cmd == "holdkey") {
      l.Count(3);
      Key k;
      if (!KeyByName(l.words[2], k))
        l.Fail(cmd + ": unknown key " + platform::QuotedText::Of(l.words[2]) +
               " (A, Q, W, S, D, Space, Escape)");
      each([&](FrameInput& in, int64_t fr) {
        in.keyHeld[static_cast<size_t>(k)] = true;
        // holdkey never sets keyDown, so code that waits for a press, such as the headless run's
        // Escape check, does not react to it.
        if (cmd == "key" && fr == first) in.keyDown[static_cast<size_t>(k)] = true;
      });
    } else if (cmd == "wheel") {
      l.Count(4);
      Vec2 d{l.Number(2), l.Number(3)};
      each([&](FrameInput& in, int64_t) { in.wheel = in.wheel + d; });
    } else if (cmd == "idle") {
      l.Count(2);
      // The empty body still matters: each creates the entries, so Has is true there and a
      // scripted idle takes precedence over the bot.
      each([&](FrameInput&, int64_t) {});
    } else {
      l.Fail("unknown command " + platform::QuotedText::Of(cmd) +
             " (down, hold, up, tap, drag, key, holdkey, wheel, idle)");
    }
  }
  // Frames without a pointer command keep the pointer where it last was.
  Vec2 at{};
  // The map iterates in frame order, whatever the order of the script's lines.
  for (auto& [fr, in] : s.frames_) {
    (void)fr;
    if (!in.pointerDown && !in.pointerHeld && !in.pointerUp)
      in.pointer = at;
    else
      at = in.pointer;
  }
  return s;
}

InputScript InputScript::Load(const std::filesystem::path& file) {
  return Parse(platform::BoundedFile::ReadOrThrow(file, file.string(),
                                                  platform::BoundedFile::kInputScriptLimit),
               file.string());
}

}  // namespace stilts::app
