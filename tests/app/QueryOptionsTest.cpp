/*
 * Checks how the query part of a web address turns into command-line options. The first test
 * compares the argument list with an exact expected one; the second hands that list to the real
 * option parser, so both sides must agree on the spelling of each argument.
 */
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

}  // namespace
}  // namespace stilts::app
