/*
 * Writes sound descriptions into a scratch folder, gets them through the library by name and looks
 * at the sound, or the error, that comes back. A sound keeps its address and its samples for later
 * calls, and the samples are not made until a play finds the output open, so the order of Close,
 * Open and Play matters here. The last test runs the library over the game's own sound files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/audio/Audio.h"
#include "platform/audio/SoundLibrary.h"
#include "platform/audio/SoundSynth.h"
#include "platform/services/Error.h"
#include "support/ScratchDir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class SoundLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_.Path() / "sounds"); }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_.Path() / "sounds" / (name + ".json")) << text;
  }
  // Gives the error text, or a string that no expected message is part of, so a load that wrongly
  // succeeds fails the comparison.
  std::string ErrorOf(const std::string& name) {
    try {
      SoundLibrary::Get(dir_.Path(), name);
    } catch (const Error& e) {
      return e.what();
    }
    return "(no error)";
  }
  stilts::test::ScratchDir dir_;
};

TEST_F(SoundLibraryTest, ASoundIsMadeOnceAndKept) {
  Write("beep", R"({"wave": "sine", "duration": 0.1, "pitch": 440})");
  const Sound& a = SoundLibrary::Get(dir_.Path(), "beep");
  // 0.1 s at 48000 samples a second; reading the longer file again would give 9600.
  EXPECT_EQ(a.Length(), 4800u);
  EXPECT_EQ(a.Name(), "beep");
  // Changing the file later does not change (or free) what may be playing.
  Write("beep", R"({"wave": "sine", "duration": 0.2, "pitch": 440})");
  EXPECT_EQ(&SoundLibrary::Get(dir_.Path(), "beep"), &a);
  EXPECT_EQ(a.Length(), 4800u);
}

// Loads only check a sound; its samples are made by its first play through an
// open output, and are the ones the description renders to.
TEST_F(SoundLibraryTest, ASoundIsSynthesisedOnlyWhenFirstPlayedThroughAnOpenOutput) {
  const char* text = R"({"wave": "square", "duration": 0.05, "pitch": [300, 900]})";
  Write("lazy", text);
  const Sound& s = SoundLibrary::Get(dir_.Path(), "lazy");
  EXPECT_FALSE(s.Made());
  // The output is shared by the process, so it is closed here whatever ran before.
  Audio::Close();
  EXPECT_EQ(Audio::Play(s), 0u);
  EXPECT_FALSE(s.Made()) << "a play with no output open made the sound";
  Audio::Open();
  EXPECT_NE(Audio::Play(s), 0u);
  EXPECT_TRUE(s.Made());
  float out[256];
  Audio::Output().Render(out, 256);
  Audio::Close();
  EXPECT_EQ(s.Samples(), SoundSynth::Render(nlohmann::json::parse(text)));
  EXPECT_GT(*std::max_element(out, out + 256), 0.1f);
}

TEST_F(SoundLibraryTest, ABadSoundFileIsAnErrorNamingTheFileAndTheProblem) {
  Write("broken", R"({"wave": "sine", "duration": 0.1,)");
  Write("silly", R"({"wave": "sine", "duration": 0.1, "pitch": 300, "envelope": {"sustain": 4}})");
  // Just one byte over the limit, and only blanks, so the size has to be refused before the text
  // is judged as JSON.
  std::ofstream(dir_.Path() / "sounds" / "huge.json")
      << std::string(SoundLibrary::kMaxFileBytes + 1, ' ');
  // The 257th bracket is the first past the limit of 256 levels, hence column 257.
  Write("deep", std::string(300, '[') + std::string(300, ']'));
  fs::create_directories(dir_.Path() / "sounds" / "folder.json");
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"broken", "sounds/broken.json: not valid JSON"},
      {"silly", "sounds/silly.json: envelope.sustain: 4 is out of range (0 to 1)"},
      {"missing", "sounds/missing.json: no such sound file"},
      {"huge", "sounds/huge.json: larger than 64 KiB"},
      {"deep", "sounds/deep.json: line 1, column 257: lists and objects nest deeper than 256"},
      {"folder", "sounds/folder.json: is a directory"},
      {"../secret", "sound \"../secret\": a sound name is"},
      {"", "a sound name is"},
  };
  for (const auto& c : cases)
    EXPECT_NE(ErrorOf(c.name).find(c.message), std::string::npos)
        << c.name << ": " << ErrorOf(c.name);
}

TEST(ShippedSounds, EveryShippedSoundIsMadeAndIsAudible) {
  const fs::path content = STILTS_CONTENT_DIR;
  size_t seen = 0;
  for (const auto& e : fs::directory_iterator(content / "sounds")) {
    if (e.path().extension() != ".json") continue;
    ++seen;
    // The file name without .json is the name the library looks up.
    const Sound& s = SoundLibrary::Get(content, e.path().stem().string());
    EXPECT_GT(s.Length(), 0u) << e.path();
    EXPECT_GT(s.Peak(), 0.05f) << e.path();
    EXPECT_LE(s.Peak(), 1.0f) << e.path();
    EXPECT_LE(s.Seconds(), 2.0) << e.path() << ": game sounds are short";
  }
  // Without this an empty folder would pass, as the loop would check nothing.
  EXPECT_GE(seen, 9u);
}

}  // namespace
}  // namespace platform
