// The game as a slow or busy phone runs it: frames long and uneven, each
// frame's fixed steps before the runner moves on. The attempt must come out as
// at 60 frames a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "app/HeadlessOptions.h"
#include "support/ScratchDir.h"

namespace stilts::app {
namespace {

// Level 2 (two walls in the middle lane) from one touch at frame `down`:
// a tap leaves the legs together, a drag right spreads them fully. Frame
// lengths go round `frames`.
std::string PlayLevelTwo(const std::vector<float>& frames, int down, bool spread) {
  stilts::test::ScratchDir tmp;
  Options o = test::HeadlessOptions(tmp.Path());
  o.level = 2;
  GameSession s(o);
  constexpr float kFrom = 150, kY = 760, kPerMove = 30;  // ten moves: 300 of 540 pixels
  for (int f = 1; f < 5000 && !s.AttemptEnded(); ++f) {
    platform::FrameInput in;
    const int since = f - down;
    in.pointer = {kFrom + (spread ? kPerMove * static_cast<float>(std::clamp(since, 0, 10)) : 0),
                  kY};
    in.pointerDown = since == 0;
    in.pointerHeld = since == 0 || (spread && since > 0);
    in.pointerUp = !spread && since == 1;
    s.Frame(in, frames[static_cast<size_t>(f) % frames.size()]);
  }
  return s.Result().outcome;
}

// The second wall takes the last cubes of legs kept together; spread, both
// walls pass between the columns. With the frames a loaded browser gave, the
// columns, carried off the cubes the first wall had knocked out from under
// them, used to hang in the air where those cubes had been, over the second
// wall and every cube after it, and a tap won the level.
TEST(FrameLength, LevelTwoIsLostTogetherAndWonSpreadWhateverTheFrames) {
  struct Case {
    const char* what;
    std::vector<float> frames;
  };
  const Case cases[] = {
      {"60 a second", {1 / 60.0f}},
      {"20 a second", {0.05f}},
      {"10 a second", {0.1f}},
      {"too long to keep up", {0.25f}},
      {"uneven, as a busy machine gives them", {0.08f, 0.1f, 0.1f, 0.016f}},
      {"uneven, short after long", {0.09f, 0.1f, 0.02f}},
  };
  for (const Case& c : cases) {
    // Every phase of the pattern for the touch.
    for (int down = 6; down < 6 + static_cast<int>(c.frames.size()); ++down) {
      SCOPED_TRACE(std::string(c.what) + ", touched at frame " + std::to_string(down));
      EXPECT_EQ(PlayLevelTwo(c.frames, down, false), "loss") << "legs together";
      EXPECT_EQ(PlayLevelTwo(c.frames, down, true), "win") << "legs spread";
    }
  }
}

}  // namespace
}  // namespace stilts::app
