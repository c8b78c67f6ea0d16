/*
 * Feeds text to TrackLevel::Parse and paths to TrackLevel::Load, then checks the pieces and star
 * thresholds returned or the message of the platform::Error thrown. Messages start with the name
 * passed as second argument, so rows can expect an exact file and line. In the tables, a call that
 * wrongly returns records a failure without ending the loop, so one run can report several bad
 * rows.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "levels/TrackLevel.h"
#include "platform/services/Error.h"
#include "platform/services/QuotedText.h"
#include "support/ScratchDir.h"

namespace stilts::app {
namespace {

TEST(TrackLevel, ReadsEveryPieceWithItsValues) {
  TrackLevel t = TrackLevel::Parse(
      "# a comment\n"
      "road 6\n"
      "stars 7 11            # not a piece: the level's star thresholds\n"
      "\n"
      "stack yellow 3        # narrow by default\n"
      "stack blue 2 wide\n"
      "wall red 4 outside\n"
      "water 2.5\n"
      "turn right\n"
      "turn left\n"
      "finish 12\n",
      "x.track");
  // Fatal, because the checks below index up to pieces[7]. The comment, the blank line and the
  // stars line add no piece.
  ASSERT_EQ(t.pieces.size(), 8u);
  EXPECT_EQ(t.pieces[0].kind, PieceKind::Road);
  EXPECT_FLOAT_EQ(t.pieces[0].length, 6);
  EXPECT_EQ(t.pieces[0].line, 2);
  EXPECT_EQ(t.pieces[1].color, ColorTags::Yellow);
  EXPECT_EQ(t.pieces[1].count, 3);
  EXPECT_FALSE(t.pieces[1].wide);
  EXPECT_TRUE(t.pieces[2].wide);
  EXPECT_EQ(t.pieces[2].color, ColorTags::Blue);
  EXPECT_EQ(t.pieces[3].kind, PieceKind::Wall);
  EXPECT_EQ(t.pieces[3].lane, Lane::Outside);
  EXPECT_EQ(t.pieces[3].count, 4);
  // Water and road share the length field; pairs, wall height and finish steps share count.
  EXPECT_FLOAT_EQ(t.pieces[4].length, 2.5f);
  EXPECT_TRUE(t.pieces[5].right);
  EXPECT_FALSE(t.pieces[6].right);
  EXPECT_EQ(t.pieces[7].kind, PieceKind::Finish);
  EXPECT_EQ(t.pieces[7].count, 12);
  EXPECT_EQ(t.stars.two, 7);
  EXPECT_EQ(t.stars.three, 11);
  // 0 can mean none because no stars line can set it: "stars 0 4" is refused.
  EXPECT_EQ(TrackLevel::Parse("finish 3\n", "x.track").stars.two, 0) << "none given";
}

// Every mistake names the file, the line and what is wrong.
TEST(TrackLevel, MistakesNameFileLineAndProblem) {
  // expected may sit anywhere in the message; some rows pin only the wording.
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"road 3\nbridge 4\nfinish 3\n", "lvl.track:2: unknown piece \"bridge\""},
      {"road -1\nfinish 3\n", "lvl.track:1: road: the length must be a number above 0"},
      {"road 3x\nfinish 3\n", "found \"3x\""},
      {"road 3\nstack purple 2\nfinish 3\n", "lvl.track:2: stack: unknown colour \"purple\""},
      {"stack yellow 0\nfinish 3\n",
       "lvl.track:1: stack: the number of pairs must be a whole number"},
      {"stack yellow 2 sideways\nfinish 3\n", "unknown spacing \"sideways\""},
      {"wall red 2 centre\nfinish 3\n", "lvl.track:1: wall: unknown lane \"centre\""},
      // a wall of the feet's colour would be picked up, sweeping the rest of its lane
      {"road 6\nwall yellow 1 full\nfinish 3\n", "lvl.track:2: wall: yellow is the feet's colour"},
      {"wall yellow 3 middle\nfinish 3\n", "lvl.track:1: wall: yellow is the feet's colour"},
      {"wall red 2.5 middle\nfinish 3\n", "the height must be a whole number from 1 to 20"},
      {"wall red 2\nfinish 3\n", "wall: expected \"wall COLOUR HEIGHT LANE\""},
      {"turn around\nfinish 3\n", "turn: unknown direction \"around\""},
      {"water 1e9\nfinish 3\n", "water: the length must be a number above 0 and at most 200"},
      {"road 4\n", "lvl.track:1: the track has no finish"},
      {"finish 3\nroad 2\n", "lvl.track:2: nothing may follow the finish (line 1)"},
      {"finish 41\n", "the number of steps must be a whole number from 1 to 40"},
      // the level's star thresholds
      {"stars 5\nfinish 20\n", "lvl.track:1: stars: expected \"stars TWO THREE\""},
      {"stars 8 8\nfinish 20\n", "lvl.track:1: stars: three stars must need more steps than two"},
      {"stars 0 4\nfinish 20\n", "stars: the steps for two stars must be a whole number from 1"},
      {"stars 4 41\nfinish 20\n", "the steps for three stars must be a whole number from 1 to 40"},
      {"stars 4 9\nroad 2\nstars 5 9\nfinish 20\n",
       "lvl.track:3: stars: given twice (first on line 1)"},
      {"stars 4 12\nfinish 10\n",
       "lvl.track:2: finish: 10 steps, fewer than the 12 that three stars need (line 1)"},
      {"finish 10\nstars 4 8\n", "lvl.track:2: nothing may follow the finish (line 1)"},
  };
  for (const Case& c : cases) {
    try {
      TrackLevel::Parse(c.text, "lvl.track");
      ADD_FAILURE() << "no error for: " << c.text;
    } catch (const platform::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos)
          << "text: " << c.text << "\nmessage: " << e.what();
    }
  }
}

TEST(TrackLevel, WhatIsNotAReadableLevelFileIsNamed) {
  stilts::test::ScratchDir dir;
  std::filesystem::create_directory(dir.Path() / "folder.track");
  // Opening a FIFO to read normally waits for a writer; none comes here, so a loader that just
  // opened the path would hang.
  ASSERT_EQ(::mkfifo((dir.Path() / "fifo.track").c_str(), 0600), 0);
  // Reading this to its end would never finish, and the link must be followed to find that it is a
  // device.
  std::filesystem::create_symlink("/dev/zero", dir.Path() / "zero.track");
  // One byte over the limit. The temporary stream closes at the end of the statement, so the file
  // is complete before Load.
  std::ofstream(dir.Path() / "huge.track") << std::string((1 << 20) + 1, '#');
  struct Case {
    std::filesystem::path file;
    const char* expected;
  };
  const Case cases[] = {
      {"/nonexistent/level.track", "levels/99.track: cannot open the file: No such file"},
      {dir.Path() / "folder.track", "levels/99.track: is a directory, not a file"},
      {dir.Path() / "fifo.track", "levels/99.track: is a FIFO, not a regular file"},
      {dir.Path() / "zero.track", "levels/99.track: is a device, not a regular file"},
      {dir.Path() / "huge.track", "levels/99.track: is larger than the limit of 1048576 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    try {
      TrackLevel::Load(c.file, "levels/99.track");
      ADD_FAILURE() << "no error";
    } catch (const platform::Error& e) {
      // rfind from position 0 matches only at the start: the shown name must come first, not the
      // scratch path.
      EXPECT_EQ(std::string(e.what()).rfind(c.expected, 0), 0u) << e.what();
    }
  }
}

// Budgets of a whole track: what one level can build stays bounded.
TEST(TrackLevel, TracksPastTheBudgetsAreRefusedAtTheLineThatGoesOver) {
  // The finish makes a track within the budgets a valid level; it is also one more piece, on line
  // n + 1.
  auto repeat = [](const std::string& line, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += line;
    return out + "finish 5\n";
  };
  struct Case {
    std::string text;
    const char* expected;  // empty: accepted
  };
  const Case cases[] = {
      {repeat("road 200\n", 25), ""},  // 5000 units
      {repeat("road 200\n", 10000),
       "big.track:26: road and water add up to more than 5000 units (the limit)"},
      {repeat("road 100\nwater 100\n", 30), "big.track:51: road and water add up to more"},
      {repeat("stack yellow 1\n", 999), ""},  // 1000 pieces with the finish
      {repeat("stack yellow 1\n", 1000),
       "big.track:1001: the track has more than 1000 pieces (the limit)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    try {
      TrackLevel level = TrackLevel::Parse(c.text, "big.track");
      EXPECT_STREQ(c.expected, "") << "accepted " << level.pieces.size() << " pieces";
    } catch (const platform::Error& e) {
      EXPECT_NE(*c.expected, '\0') << e.what();
      // An empty expected text would match the start of any message, so the check above is the one
      // that fails a wrongly refused row.
      if (*c.expected) {
        EXPECT_EQ(std::string(e.what()).rfind(c.expected, 0), 0u) << e.what();
      }
    }
  }
}

// A NUL ends what the number readers see, so "road 4<NUL>00" read as road 4.
TEST(TrackLevel, NulBytesAndAByteOrderMarkAreRefusedWithTheLine) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    const char* expected;
  };
  // The s suffix keeps the bytes after a NUL, and the first literal is split so that \0 and 00 are
  // not read as one octal escape. road 4 fills columns 1 to 6, which puts the NUL at 7.
  const Case cases[] = {
      {"road 4\0"
       "00\nfinish 3\n"s,
       "t.track:1: a NUL byte at column 7 (a track is plain text)"},
      {"road 4\nstack yellow 2\0\nfinish 3\n"s, "t.track:2: a NUL byte at column 15"},
      {"road 4 # a note\0\nfinish 3\n"s, "t.track:1: a NUL byte at column 16"},
      {"road 4\nfinish 3\n\0"s, "t.track:3: a NUL byte at column 1"},
      {"\xEF\xBB\xBFroad 4\nfinish 3\n"s,
       "t.track:1: the file starts with a byte-order mark (\\ufeff)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::QuotedText::Of(c.text));
    try {
      TrackLevel::Parse(c.text, "t.track");
      ADD_FAILURE() << "accepted";
    } catch (const platform::Error& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.expected, 0), 0u) << e.what();
    }
  }
}

// A raw escape sequence could recolour the terminal that prints the message, so the bytes 0x1b and
// 0x07 must appear as plain text. The whole message is compared, not just a part.
TEST(TrackLevel, QuotedWordsShowBytesThatAreNotPrintableEscaped) {
  try {
    TrackLevel::Parse("road 6\nwall red 2 \x1b[31mcentre\x07\nfinish 5\n", "levels/03.track");
    FAIL();
  } catch (const platform::Error& e) {
    EXPECT_STREQ(e.what(),
                 "levels/03.track:2: wall: unknown lane \"\\x1b[31mcentre\\x07\" (expected "
                 "middle, outside, left, right or full)");
  }
}

}  // namespace
}  // namespace stilts::app
