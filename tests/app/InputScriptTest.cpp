#include <gtest/gtest.h>

#include <string>

#include "app/InputScript.h"
#include "platform/services/Error.h"

namespace stilts::app {
namespace {

using platform::Key;

// The range 10-14 has four steps, so x grows by (300 - 100) / 4 = 50 a frame and stands at 200 on
// frame 12. The release falls on the last frame of the range, which is why frame 14 is no longer
// held.
TEST(InputScript, DragPressesMovesEvenlyAndReleases) {
  InputScript s = InputScript::Parse("10-14 drag 100 500 300 500\n", "s.txt");
  auto f10 = s.At(10), f12 = s.At(12), f14 = s.At(14);
  EXPECT_TRUE(f10.pointerDown);
  EXPECT_TRUE(f10.pointerHeld);
  EXPECT_FLOAT_EQ(f10.pointer.x, 100);
  EXPECT_FALSE(f12.pointerDown);
  EXPECT_TRUE(f12.pointerHeld);
  EXPECT_FLOAT_EQ(f12.pointer.x, 200);
  EXPECT_TRUE(f14.pointerUp);
  EXPECT_FALSE(f14.pointerHeld);
  EXPECT_FLOAT_EQ(f14.pointer.x, 300);
  // After the script's frames the button is up and the pointer stays where it was.
  auto after = s.At(20);
  EXPECT_FALSE(after.pointerHeld || after.pointerDown || after.pointerUp);
  EXPECT_FLOAT_EQ(after.pointer.x, 300);
  EXPECT_EQ(s.LastFrame(), 14);
}

TEST(InputScript, TapKeysAndWheelOnTheirFrames) {
  InputScript s = InputScript::Parse(
      "1 tap 270 700\n"
      "5 key W\n"
      "6-7 holdkey A\n"
      "8 wheel 0 -2\n",
      "s.txt");
  EXPECT_TRUE(s.At(1).pointerDown);
  // A tap written for one frame takes two: pressed on 1, released on 2.
  EXPECT_TRUE(s.At(2).pointerUp);
  EXPECT_FALSE(s.At(2).pointerHeld);
  EXPECT_TRUE(s.At(5).keyDown[static_cast<size_t>(Key::W)]);
  EXPECT_TRUE(s.At(5).keyHeld[static_cast<size_t>(Key::W)]);
  // Unlike key, holdkey reports no keyDown even on its first frame, only keyHeld.
  EXPECT_FALSE(s.At(6).keyDown[static_cast<size_t>(Key::A)]);
  EXPECT_TRUE(s.At(7).keyHeld[static_cast<size_t>(Key::A)]);
  EXPECT_FLOAT_EQ(s.At(8).wheel.y, -2);
  // Frames with only a key keep the pointer where the tap left it.
  EXPECT_FLOAT_EQ(s.At(5).pointer.x, 270);
  EXPECT_FALSE(s.Has(3));
}

TEST(InputScript, MistakesNameTheLine) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"0 tap 1 1\n", "s.txt:1: \"0\" is not a frame number"},
      {"\n\n7-3 hold 1 1\n", "s.txt:3: the range \"7-3\" ends before it begins"},
      {"1 jump\n", "s.txt:1: unknown command \"jump\""},
      {"1 jump\x1b[2J\x07\n", "s.txt:1: unknown command \"jump\\x1b[2J\\x07\""},
      {"99999999999 tap 1 1\n",
       "\"99999999999\" is not a frame number (frames count from 1 to "
       "100000000)"},
      {"1 key X\n", "s.txt:1: key: unknown key \"X\""},
      {"1 drag 1 1 2 2\n", "drag: give a range of frames"},
      {"1 down 10\n", "down: expected 2 value(s), found 1"},
      {"1 down 10 abc\n", "down: \"abc\" is not a number"},
      {"1 tap nan 700\n", "s.txt:1: tap: \"nan\" is not a number"},
      {"1-3 wheel 0 inf\n", "wheel: \"inf\" is not a number"},
      {"1-600000 hold 1 1\n1-600000 idle\n", "s.txt:2: the script covers more than 1000000 frames"},
  };
  for (const Case& c : cases) {
    try {
      InputScript::Parse(c.text, "s.txt");
      ADD_FAILURE() << "no error for: " << c.text;
    } catch (const platform::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

// Before these were refused, "10\0" read as frame 10 and "tap 5\0junk" as 5.
TEST(InputScript, NulBytesAreRefusedWithTheLineAndColumn) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    const char* expected;
  };
  const Case cases[] = {
      {"10\0 tap 1 1\n"s, "s.txt:1: a NUL byte at column 3 (a script is plain text)"},
      {"1 tap 1 1\n2 tap 5\0junk 7\n"s, "s.txt:2: a NUL byte at column 8"},
      {"1 tap 1 1 # \0\n"s, "s.txt:1: a NUL byte at column 13"},
  };
  for (const Case& c : cases) {
    try {
      InputScript::Parse(c.text, "s.txt");
      ADD_FAILURE() << "no error for line " << c.expected;
    } catch (const platform::Error& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.expected, 0), 0u) << e.what();
    }
  }
}

}  // namespace
}  // namespace stilts::app
