#include <gtest/gtest.h>

#include <sstream>

#include "app/Options.h"
#include "app/QueryOptions.h"

namespace stilts::app {
namespace {

TEST(QueryOptions, TurnsPairsIntoArguments) {
  struct Case {
    const char* query;
    std::vector<std::string> args;
  };
  // A pair without '=' becomes a bare flag, while "lang=" keeps its '=' and an empty value.
  // Escapes are hexadecimal: %4D is 'M', so Game%4Dission reads GameMission.
  const Case cases[] = {
      {"", {}},
      {"?", {}},
      {"?autoplay&level=3&lang=zh", {"--autoplay", "--level=3", "--lang=zh"}},
      {"autoplay", {"--autoplay"}},  // no leading '?'
      {"?&&level=2&", {"--level=2"}},
      {"?=5&--level=4", {"--level=4"}},  // nameless pair skipped, dashes dropped
      {"?scene=Game%4Dission", {"--scene=GameMission"}},
      {"?data-dir=a+b%2Fc", {"--data-dir=a b/c"}},
      {"?x=100%&y=%zz%4", {"--x=100%", "--y=%zz%4"}},  // broken escapes kept as written
      {"?level=3#top", {"--level=3"}},
      {"?lang=", {"--lang="}},
  };
  for (const Case& c : cases) EXPECT_EQ(QueryOptions::Arguments(c.query), c.args) << c.query;
}

// The arguments go through the same option parser as the command line.
TEST(QueryOptions, ParsedLikeTheCommandLine) {
  Options o;
  std::ostringstream out, err;
  ASSERT_EQ(
      Options::Parse(QueryOptions::Arguments("?autoplay&level=3&lang=zh&frames=90"), o, out, err),
      -1)
      << err.str();
  EXPECT_TRUE(o.autoplay);
  EXPECT_EQ(o.level, 3);
  EXPECT_EQ(o.lang, "zh");
  EXPECT_EQ(o.frames, 90);

  // Fresh options and streams each time, so one refusal cannot hide behind another's message.
  for (const char* bad : {"?level=x", "?lang=fr", "?nosuch", "?autoplay=maybe"}) {
    Options b;
    std::ostringstream o2, e2;
    EXPECT_GT(Options::Parse(QueryOptions::Arguments(bad), b, o2, e2), 0) << bad;
    EXPECT_NE(e2.str().find("stilts:"), std::string::npos) << bad;
  }
}

// The page starts whatever its address says: only a player's options, each
// valid, reach the option parser, and every left-out parameter is noted once.
TEST(QueryOptions, PlayerArgumentsNeverStopThePage) {
  struct Case {
    const char* query;
    std::vector<std::string> args;
    size_t notes;
  };
  const Case cases[] = {
      {"?autoplay&level=3&lang=zh&seed=7", {"--autoplay", "--level=3", "--lang=zh", "--seed=7"}, 0},
      {"?LEVEL=2", {}, 1},  // names are exact
      {"?lang=fr", {}, 1},
      {"?level=-5", {}, 1},
      {"?level=abc", {}, 1},
      {"?level=%ZZ", {}, 1},
      {"?level=2&utm_source=mail&fbclid=x1", {"--level=2"}, 2},
      {"?headless&frames=10&attempts=3&data-dir=/x&content-dir=/y&scene=Shop&input=f&help", {}, 8},
      {"?seed=-1&seed=18446744073709551616", {}, 2},
      {"?level=2&level=4", {"--level=4"}, 0},  // the last one counts
      {"?level=9&level=x", {"--level=9"}, 1},  // a bad repeat keeps the good one
      {"?autoplay=maybe&lang=en", {"--lang=en"}, 1},
      {"?%00=1&level=1%00", {}, 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> notes;
    const auto args = QueryOptions::PlayerArguments(c.query, notes);
    EXPECT_EQ(args, c.args) << c.query;
    EXPECT_EQ(notes.size(), c.notes) << c.query;
    for (const auto& n : notes) EXPECT_EQ(n.find('\0'), std::string::npos) << c.query;
    Options o;
    std::ostringstream out, err;
    EXPECT_EQ(Options::Parse(args, o, out, err), -1) << c.query << ": " << err.str();
  }
}

}  // namespace
}  // namespace stilts::app
