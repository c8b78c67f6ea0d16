#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "app/Options.h"

namespace stilts::app {
namespace {

TEST(Options, HelpListsEveryOption) {
  Options o;
  std::ostringstream out, err;
  EXPECT_EQ(Options::Parse({"--help"}, o, out, err), 0);
  for (const char* opt :
       {"--headless", "--autoplay", "--input", "--level", "--frames", "--data-dir", "--lang",
        "--seed", "--screenshot", "--at-frame", "--scene", "--attempts"})
    EXPECT_NE(out.str().find(opt), std::string::npos) << opt;
}

TEST(Options, ReadsValues) {
  Options o;
  std::ostringstream out, err;
  // ASSERT, since the values below mean nothing after a refused list; the text from err then
  // explains why.
  ASSERT_EQ(Options::Parse({"--headless",   "--autoplay", "--level",    "7",          "--frames",
                            "300",          "--lang",     "zh",         "--seed",     "9",
                            "--screenshot", "a.png",      "--at-frame", "120",        "--scene",
                            "Shop",         "--data-dir", "/tmp/x",     "--attempts", "4"},
                           o, out, err),
            -1)
      << err.str();
  EXPECT_TRUE(o.headless);
  EXPECT_TRUE(o.autoplay);
  // The level is an optional, and an unset one never equals 7, so this also proves that it was
  // set.
  EXPECT_EQ(o.level, 7);
  EXPECT_EQ(o.frames, 300);
  EXPECT_EQ(o.lang, "zh");
  EXPECT_EQ(o.seed, 9u);
  EXPECT_EQ(o.screenshot, "a.png");
  EXPECT_EQ(o.atFrame, 120);
  EXPECT_EQ(o.scene, "Shop");
  EXPECT_EQ(o.dataDir, "/tmp/x");
  EXPECT_EQ(o.attempts, 4);
  // Never passed to Parse, so it shows the default of the struct itself.
  Options plain;
  EXPECT_EQ(plain.attempts, 1) << "one attempt unless asked";
}

TEST(Options, RejectsBadValuesWithANonZeroCode) {
  const std::vector<std::vector<std::string>> bad = {
      {"--lang", "fr"},
      {"--frames", "0"},
      {"--attempts", "0"},
      {"--attempts", "x"},
      {"--screenshot", "a.png"},
      {"--at-frame", "3"},
      {"--level", "-2"},
      {"--bogus"},
      {"--input", "/nonexistent/script.txt"},
      {"--frames", "1000000001"},
      {"--at-frame", "0", "--screenshot", "a.png"},
      {"--seed", "-1"},
      {"--seed", "18446744073709551616"},
      {"--seed", "99999999999999999999999"},
      {"--seed", "12x"},
      {"--seed", ""},
      // CLI11's own codes (105 to 114) for these
      {"--level"},
      {"--level", "3", "extra"},
      {"--lang", "en", "--lang", "zh"},
      {"--audio-out", "a.wav"},
      // an empty path is not the default place
      {"--data-dir", ""},
      {"--content-dir", ""},
      {"--input", ""},
      {"--headless", "--audio-out", ""},
      {"--screenshot", "", "--at-frame", "3"},
      // outputs that are not files
      {"--headless", "--audio-out", "/tmp"},
      {"--headless", "--audio-out", "/dev/null"},
      {"--screenshot", "/tmp/", "--at-frame", "3"},
      {"--screenshot", "/dev/zero", "--at-frame", "3"}};
  for (const auto& args : bad) {
    Options o;
    std::ostringstream out, err;
    // Every refusal exits 1, as the README says.
    EXPECT_EQ(Options::Parse(args, o, out, err), 1) << args[0] << " " << err.str();
    EXPECT_FALSE(err.str().empty()) << args[0];
  }
}

TEST(Options, EmptyPathsAndOutputsThatAreNotFilesAreNamedInTheMessage) {
  struct Case {
    std::vector<std::string> args;
    const char* expected;
  };
  const Case cases[] = {
      {{"--data-dir", ""}, "--data-dir: the path is empty"},
      {{"--content-dir", ""}, "--content-dir: the path is empty"},
      {{"--headless", "--audio-out", "/tmp"}, "--audio-out: /tmp is a folder, not a file"},
      {{"--headless", "--audio-out", "/dev/null"},
       "--audio-out: /dev/null is a device, not a regular file"},
      {{"--scene", "Sh\x1b[2Jop"}, "--scene: Sh\\x1b[2Jop is not a scene name"},
      {{"--scene", "../Game"}, "--scene: ../Game is not a scene name"},
      {{"--scene", ""}, "--scene:  is not a scene name"},
      {{"--screenshot", "a/\x1b[2J/", "--at-frame", "3"},
       "--screenshot: a/\\x1b[2J/ names a folder, not a file"},
  };
  for (const Case& c : cases) {
    Options o;
    std::ostringstream out, err;
    EXPECT_EQ(Options::Parse(c.args, o, out, err), 1);
    EXPECT_NE(err.str().find(c.expected), std::string::npos) << err.str();
  }
}

TEST(Options, RangesAreStatedInPlainNumbersAndTheSeedTakesAll64Bits) {
  struct Case {
    std::vector<std::string> args;
    const char* expected;
  };
  const Case cases[] = {
      {{"--frames", "0"}, "--frames: Value 0 not in range 1 to 1000000000"},
      {{"--seed", "-1"}, "--seed: Value -1 not in range 0 to 18446744073709551615"},
      {{"--lang", "\x1b[2Jfr"}, "\\x1b[2Jfr"},  // quoted input is escaped
  };
  for (const Case& c : cases) {
    Options o;
    std::ostringstream out, err;
    EXPECT_EQ(Options::Parse(c.args, o, out, err), 1);
    EXPECT_NE(err.str().find(c.expected), std::string::npos) << err.str();
    EXPECT_LT(err.str().size(), 200u) << "no 309-digit figure: " << err.str();
  }
  Options o;
  std::ostringstream out, err;
  ASSERT_EQ(
      Options::Parse({"--seed", "18446744073709551615", "--frames", "1000000000"}, o, out, err), -1)
      << err.str();
  EXPECT_EQ(o.seed, std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(o.frames, 1000000000);
}

}  // namespace
}  // namespace stilts::app
