/*
 * Turns the text of a track into a checked list of pieces plus optional star thresholds, and turns
 * the enum values back into the words the text uses. Load reads the file under a size limit and
 * hands the text to Parse, which walks it once, line by line. For each line a LineReader bundles
 * the shown name, the line number and the shared word list, so its helpers can check a word and
 * throw an error that points at the line. The first problem ends the parse, so a caller gets
 * either a whole level whose last piece is the finish, or an exception.
 */
#include "levels/TrackLevel.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/services/BoundedFile.h"
#include "platform/services/Error.h"
#include "platform/services/QuotedText.h"

namespace stilts::app {

namespace {

// Messages print this limit cast to int, so a fractional value would be shown cut off.
constexpr float kMaxLength = 200;
constexpr int kMaxPairs = 20;
constexpr int kMaxWall = 20;
// Bounds the star thresholds as well as the finish itself.
constexpr int kMaxSteps = 40;
// Budgets of a whole track, far above any level made by hand (the longest has
// 74 pieces with about 100 units of road and water): what a level builds stays bounded.
constexpr int kMaxPieces = 1000;
// With at most 200 units a piece, 25 full-length pieces reach this sum exactly and still pass.
constexpr float kMaxTotalLength = 5000;

// Holds references only, so it must not outlive the name and word list it was made from. Parse
// makes one per line before the words are split; until then only Fail may be called, since the
// other helpers read words[0].
struct LineReader {
  const std::string& shownAs;
  int line;
  std::vector<std::string>& words;

  [[noreturn]] void Fail(const std::string& problem) const {
    throw platform::Error(shownAs + ":" + std::to_string(line) + ": " + problem);
  }
  // The bounds count the keyword too: "stack red 3 wide" is four words. Call this before reading
  // words[1] and beyond, as the other helpers index without a check.
  void ExpectWords(size_t min, size_t max, const char* usage) const {
    if (words.size() < min || words.size() > max) Fail(words[0] + ": expected \"" + usage + "\"");
  }
  float Length(size_t i) const {
    const std::string& w = words[i];
    char* end = nullptr;
    errno = 0;
    float v = std::strtof(w.c_str(), &end);
    // strtof stops at the first character it can't use, so "6m" leaves end on the "m" and is
    // refused. The isfinite test is needed for "nan", which strtof accepts and which would pass
    // both range comparisons.
    if (w.empty() || *end != '\0' || errno != 0 || !std::isfinite(v) || v <= 0 || v > kMaxLength)
      Fail(words[0] + ": the length must be a number above 0 and at most " +
           std::to_string(static_cast<int>(kMaxLength)) + ", found " + platform::QuotedText::Of(w));
    return v;
  }
  int Count(size_t i, int max, const char* what) const {
    const std::string& w = words[i];
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(w.c_str(), &end, 10);
    // The range is tested on the long, before the cast, so a huge number can't wrap into a valid
    // int. "2.5" stops at the point and is refused, not rounded down.
    if (w.empty() || *end != '\0' || errno != 0 || v < 1 || v > max)
      Fail(words[0] + ": " + what + " must be a whole number from 1 to " + std::to_string(max) +
           ", found " + platform::QuotedText::Of(w));
    return static_cast<int>(v);
  }
  ColorTags Color(size_t i) const {
    const std::string& w = words[i];
    if (w == "blue") return ColorTags::Blue;
    if (w == "red") return ColorTags::Red;
    if (w == "yellow") return ColorTags::Yellow;
    if (w == "green") return ColorTags::Green;
    Fail(words[0] + ": unknown colour " + platform::QuotedText::Of(w) +
         " (expected blue, red, yellow or green)");
  }
};

// The words of a line, parted by blanks as the C locale knows them.
void SplitWords(const std::string& line, std::vector<std::string>& words) {
  words.clear();
  auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  for (size_t i = 0; i < line.size();) {
    while (i < line.size() && blank(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !blank(line[i])) ++i;
    // After trailing blanks the scan ends with i equal to start; without this test "road 6 " would
    // gain an empty third word and fail the word count.
    if (i > start) words.emplace_back(line, start, i - start);
  }
}

}  // namespace

const char* TrackLevel::ColorName(ColorTags c) {
  switch (c) {
    case ColorTags::Blue:
      return "blue";
    case ColorTags::Red:
      return "red";
    case ColorTags::Yellow:
      return "yellow";
    case ColorTags::Green:
      return "green";
    default:
      return "none";
  }
}

// With no default case, a compiler can warn when a new kind is missing here; the return after the
// switch covers values outside the enum.
const char* TrackLevel::KindName(PieceKind k) {
  switch (k) {
    case PieceKind::Road:
      return "road";
    case PieceKind::Stack:
      return "stack";
    case PieceKind::Wall:
      return "wall";
    case PieceKind::Water:
      return "water";
    case PieceKind::Turn:
      return "turn";
    case PieceKind::Finish:
      return "finish";
  }
  return "road";
}

const char* TrackLevel::LaneName(Lane l) {
  switch (l) {
    case Lane::Middle:
      return "middle";
    case Lane::Outside:
      return "outside";
    case Lane::Left:
      return "left";
    case Lane::Right:
      return "right";
    case Lane::Full:
      return "full";
  }
  return "middle";
}

TrackLevel TrackLevel::Parse(const std::string& text, const std::string& shownAs) {
  TrackLevel level;
  std::string raw;
  int lineNo = 0;
  int finishLine = 0;
  int starsLine = 0;
  float totalLength = 0;
  std::vector<std::string> words;  // of each line in turn, kept to spare their allocations
  // Lines and words split by hand: a stream per line was a third of a scene's
  // load, which checks every level file it lists.
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    raw.assign(text, at, end - at);
    // Steps past the newline. A last line without one puts this beyond the size, which ends the
    // loop just the same.
    at = end + 1;
    ++lineNo;
    LineReader r{shownAs, lineNo, words};
    // A NUL would end the numbers read from the line early: refuse it, even
    // in a comment, since a text file never holds one.
    if (size_t nul = raw.find('\0'); nul != std::string::npos)
      r.Fail("a NUL byte at column " + std::to_string(nul + 1) + " (a track is plain text)");
    // Tested ahead of the split, because the mark isn't a blank and would stick to the first word,
    // giving a puzzling "unknown piece" error.
    if (lineNo == 1 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0)
      r.Fail("the file starts with a byte-order mark (\\ufeff); save it as UTF-8 without one");
    size_t hash = raw.find('#');
    if (hash != std::string::npos) raw.resize(hash);
    SplitWords(raw, r.words);
    // Comes before the finish check, so blank lines and comments may still follow the finish.
    if (r.words.empty()) continue;
    if (finishLine)
      r.Fail("nothing may follow the finish (line " + std::to_string(finishLine) + ")");

    // Fresh for each line, so fields the kind doesn't use keep their defaults: "turn left" leaves
    // right false, and a "narrow" stack leaves wide false.
    TrackPiece p;
    p.line = lineNo;
    const std::string& kind = r.words[0];
    if (kind == "stars") {
      // Not a piece: the level's star thresholds, in finish steps reached.
      r.ExpectWords(3, 3, "stars TWO THREE");
      if (starsLine) r.Fail("stars: given twice (first on line " + std::to_string(starsLine) + ")");
      level.stars.two = r.Count(1, kMaxSteps, "the steps for two stars");
      level.stars.three = r.Count(2, kMaxSteps, "the steps for three stars");
      if (level.stars.three <= level.stars.two)
        r.Fail("stars: three stars must need more steps than two");
      // Lines count from 1, so 0 can mean "not given yet"; finishLine works the same way.
      starsLine = lineNo;
      continue;
    }
    if (kind == "road") {
      r.ExpectWords(2, 2, "road LENGTH");
      p.kind = PieceKind::Road;
      p.length = r.Length(1);
    } else if (kind == "stack") {
      r.ExpectWords(3, 4, "stack COLOUR PAIRS [wide]");
      p.kind = PieceKind::Stack;
      p.color = r.Color(1);
      p.count = r.Count(2, kMaxPairs, "the number of pairs");
      if (r.words.size() == 4) {
        if (r.words[3] == "wide")
          p.wide = true;
        else if (r.words[3] != "narrow")
          r.Fail("stack: unknown spacing " + platform::QuotedText::Of(r.words[3]) +
                 " (expected narrow or wide)");
      }
    } else if (kind == "wall") {
      r.ExpectWords(4, 4, "wall COLOUR HEIGHT LANE");
      p.kind = PieceKind::Wall;
      p.color = r.Color(1);
      // A wall of the feet's colour is not an obstacle but a pick-up outside any
      // stack, and a pick-up gathers from the whole level: refuse it.
      if (p.color == ColorTags::Yellow)
        r.Fail(
            "wall: yellow is the feet's colour, so a yellow wall would be collected "
            "instead of met, along with every later cube in its lane (use \"stack yellow "
            "PAIRS\" for cubes to collect)");
      p.count = r.Count(2, kMaxWall, "the height");
      const std::string& lane = r.words[3];
      if (lane == "middle")
        p.lane = Lane::Middle;
      else if (lane == "outside")
        p.lane = Lane::Outside;
      else if (lane == "left")
        p.lane = Lane::Left;
      else if (lane == "right")
        p.lane = Lane::Right;
      else if (lane == "full")
        p.lane = Lane::Full;
      else
        r.Fail("wall: unknown lane " + platform::QuotedText::Of(lane) +
               " (expected middle, outside, left, right or full)");
    } else if (kind == "water") {
      r.ExpectWords(2, 2, "water LENGTH");
      p.kind = PieceKind::Water;
      p.length = r.Length(1);
    } else if (kind == "turn") {
      r.ExpectWords(2, 2, "turn left|right");
      p.kind = PieceKind::Turn;
      if (r.words[1] == "right")
        p.right = true;
      else if (r.words[1] != "left")
        r.Fail("turn: unknown direction " + platform::QuotedText::Of(r.words[1]) +
               " (expected left or right)");
    } else if (kind == "finish") {
      r.ExpectWords(2, 2, "finish STEPS");
      p.kind = PieceKind::Finish;
      p.count = r.Count(1, kMaxSteps, "the number of steps");
      finishLine = lineNo;
      // Checking here is enough, since stars can't come after the finish. "stars 9 14" passes with
      // "finish 20" but fails with "finish 12".
      if (starsLine && level.stars.three > p.count)
        r.Fail("finish: " + std::to_string(p.count) + " steps, fewer than the " +
               std::to_string(level.stars.three) + " that three stars need (line " +
               std::to_string(starsLine) + ")");
    } else {
      r.Fail("unknown piece " + platform::QuotedText::Of(kind) +
             " (expected road, stack, wall, water, turn, finish or stars)");
    }
    // Tested before the piece is added, so the 1000th is accepted and the 1001st refused; the
    // finish counts too, star lines don't.
    if (static_cast<int>(level.pieces.size()) >= kMaxPieces)
      r.Fail("the track has more than " + std::to_string(kMaxPieces) + " pieces (the limit)");
    // Kinds other than road and water add 0 here.
    totalLength += p.length;
    if (totalLength > kMaxTotalLength)
      r.Fail("road and water add up to more than " +
             std::to_string(static_cast<int>(kMaxTotalLength)) + " units (the limit)");
    level.pieces.push_back(p);
  }
  // No LineReader exists outside the loop, so the message is built by hand with the number of the
  // last line read, or 0 for an empty text.
  if (!finishLine)
    throw platform::Error(shownAs + ":" + std::to_string(lineNo) +
                          ": the track has no finish (end it with \"finish STEPS\")");
  return level;
}

TrackLevel TrackLevel::Load(const std::filesystem::path& file, const std::string& shownAs) {
  return Parse(
      platform::BoundedFile::ReadOrThrow(file, shownAs, platform::BoundedFile::kLevelLimit),
      shownAs);
}

}  // namespace stilts::app
