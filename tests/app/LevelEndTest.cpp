// Every level the loader accepts can end: the bot plays tracks whose finish is
// shorter or taller than the columns it can grow.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/HeadlessOptions.h"
#include "app/HeadlessRunner.h"
#include "app/Options.h"
#include "app/ShippedContent.h"
#include "support/ScratchDir.h"

namespace stilts::app {
namespace {

namespace fs = std::filesystem;

TEST(LevelEnd, EveryFinishEndsTheAttempt) {
  struct Case {
    const char* track;
    int steps;  // finish steps passed when the attempt is won
  };
  const Case cases[] = {
      // Six cubes against three steps: the top step wins with cubes to spare
      // instead of walking on into the sky.
      {"road 6\nstack yellow 5\nroad 3\nfinish 3\n", 3},
      {"road 6\nfinish 1\n", 1},
      // A taller staircase still wins on the step reached with one cube left.
      {"road 6\nstack yellow 2\nroad 3\nfinish 9\n", 3},
  };
  stilts::test::ScratchDir tmp;
  fs::copy(test::ContentDir(), tmp.Path() / "content", fs::copy_options::recursive);
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track);
    std::ofstream(tmp.Path() / "content/levels/01.track") << c.track;
    Options o = test::HeadlessOptions(tmp.Path() / ("data" + std::to_string(++run)));
    o.autoplay = true;
    o.level = 1;
    o.contentDir = (tmp.Path() / "content").string();
    o.frames = 60 * 60;  // a minute is ample for a track this short
    const RunResult r = HeadlessRunner::Play(o);
    EXPECT_EQ(r.outcome, "win") << r.Line();
    EXPECT_EQ(r.steps, c.steps) << r.Line();
  }
}

}  // namespace
}  // namespace stilts::app
