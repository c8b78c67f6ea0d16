/*
 * Checks how a JSON score becomes samples: the timing and pitch of notes, the wrap of a looped
 * tail, the repeating of a pattern and the errors for bad input, then the shipped pieces. The
 * score tests build a small score through one helper, render it with MusicScore::Render and
 * measure windows of the result with PeakOf and Crossings, so their numbers follow from that
 * helper's tempo, length and release. The last test goes through SoundLibrary instead and reads
 * the content folder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "platform/audio/MusicScore.h"
#include "platform/audio/Sound.h"
#include "platform/audio/SoundLibrary.h"
#include "platform/services/Error.h"
#include "support/AudioMeasure.h"

namespace platform {
namespace {

using stilts::test::Crossings;
using stilts::test::PeakOf;

namespace fs = std::filesystem;
using Json = nlohmann::json;
// Samples in a millisecond: 48 at the 48000 Hz rate, so windows can be written in milliseconds.
constexpr size_t kMs = Sound::kSampleRate / 1000;

// At 120 beats a minute the four beats last 2 s and a step of 1 is one beat, 500 ms. The notes go
// into the JSON text as they are, so a quote in them would break it; extra lands right after their
// closing quote and has to begin with a comma.
Json Score(const std::string& notes, bool loop = true, const std::string& extra = "") {
  return Json::parse(R"({"tempo": 120, "beats": 4, "loop": )" +
                     std::string(loop ? "true" : "false") +
                     R"(, "instruments": {"organ": {"wave": "sine", "gate": 1, "envelope":
                        {"attack": 0.005, "release": 0.3}}},
                        "parts": [{"instrument": "organ", "step": 1, "notes": ")" +
                     notes + "\"" + extra + "}]}");
}

TEST(MusicScore, NotesLandOnTheirBeatsAtTheirPitchesAndHoldsAndRestsCount) {
  // Two beats a second: A4 for a beat, a rest, A5 held for two beats.
  std::vector<float> s = MusicScore::Render(Score("A4 . A5 -", false));
  // Not looped, the last note's release is kept past the score's two seconds.
  ASSERT_EQ(s.size(), 2u * Sound::kSampleRate + 300 * kMs);
  // The window opens after the 5 ms attack and closes before the note ends at 500 ms.
  EXPECT_NEAR(Crossings(s, 50 * kMs, 400 * kMs), 440, 8);
  // The rest: nothing once the first note's release is over.
  EXPECT_LT(PeakOf(s, 820 * kMs, 1000 * kMs), 1e-3f);
  // This window crosses 1500 ms, where the hold step begins, so the pitch has to run on over the
  // beat boundary.
  EXPECT_NEAR(Crossings(s, 1050 * kMs, 1600 * kMs), 880, 8);
  EXPECT_GT(PeakOf(s, 1500 * kMs, 1600 * kMs), 0.5f) << "held through its second beat";
}

TEST(MusicScore, ALoopCarriesTheTailOfItsLastNoteOntoItsStart) {
  // The last note rings 0.3 s past the end; once, the tail is cut off with
  // the score; looped it sounds over the start, as on the next time round.
  const std::vector<float> once = MusicScore::Render(Score(". . . C5", false));
  const std::vector<float> looped = MusicScore::Render(Score(". . . C5", true));
  const size_t period = 2u * Sound::kSampleRate;
  ASSERT_EQ(looped.size(), period);
  // C5 starts on the fourth beat at 1500 ms, ends at 2000 ms and rings until 2300 ms: 96000 +
  // 14400 samples.
  ASSERT_EQ(once.size(), period + 300 * kMs);
  // Three rests open the score, so sound at the start of the loop can only be the wrapped tail.
  EXPECT_EQ(PeakOf(once, 0, 10 * kMs), 0.0f);
  EXPECT_GT(PeakOf(looped, 0, 10 * kMs), 0.1f);
  // Covers just the 14400 samples of the tail, each of which must be added to the start and not
  // put in its place.
  for (size_t i = 0; i < once.size() - period; ++i)
    ASSERT_NEAR(looped[i], once[i] + once[period + i], 1e-6) << i;
  // Going round: the last sample leads into the first as any two neighbours do.
  double largest = 0;
  for (size_t i = 1; i < looped.size(); ++i)
    largest = std::max(largest, std::fabs(double(looped[i]) - looped[i - 1]));
  EXPECT_LE(std::fabs(double(looped.front()) - looped.back()), largest);
}

TEST(MusicScore, APatternRepeatsToTheEndUnlessTold) {
  // Two steps of a beat make a pattern of 1 s, so its second round strikes C5 at 1000 ms; played
  // once, the note has died away by 800 ms.
  const std::vector<float> again = MusicScore::Render(Score("C5 .", false));
  const std::vector<float> once = MusicScore::Render(Score("C5 .", false, R"(, "repeat": false)"));
  EXPECT_GT(PeakOf(again, 1000 * kMs, 1200 * kMs), 0.5f);
  EXPECT_LT(PeakOf(once, 1000 * kMs, 1200 * kMs), 1e-3f);
}

TEST(MusicScore, ABadScoreNamesThePlaceAndTheProblem) {
  const struct {
    // Strings rather than pointers, since some rows come from dump(), whose result is a temporary.
    std::string json, message;
  } cases[] = {
      {R"({"beats": 4, "instruments": {}, "parts": []})", "missing \"tempo\""},
      {Score("C4 H2 .").dump(), "parts[0].notes: \"H2\" is not a note"},
      {Score("C4 x").dump(), "parts[0].notes: \"x\" needs the instrument's own \"pitch\""},
      {R"({"tempo": 120, "beats": 4, "instruments": {"a": {"wave": "sine"}},
          "parts": [{"instrument": "b", "notes": "C4"}]})",
       "parts[0].instrument: no instrument \"b\""},
      {R"({"tempo": 120, "beats": 400, "instruments": {"a": {"wave": "sine"}},
          "parts": [{"instrument": "a", "notes": "C4"}]})",
       "beats: the score is longer than 60 s"},
      {R"({"tempo": 120, "beats": 4, "instruments": {"a": {"wave": "sine", "duration": 1}},
          "parts": [{"instrument": "a", "notes": "C4"}]})",
       "instruments.a: unknown key \"duration\""},
      {R"({"tempo": 120, "beats": 4, "instruments": {"a": {"wave": "sine", "gate": 2}},
          "parts": [{"instrument": "a", "notes": "C4"}]})",
       "instruments.a.gate: 2 is out of range"},
      {R"({"tempo": 120, "beats": 4, "instruments": {"a": {"wave": "sine"}},
          "parts": [{"instrument": "a", "notes": " | "}]})",
       "parts[0].notes: no steps"},
      {R"({"tempo": 120, "beats": 4, "tune": 1, "instruments": {"a": {"wave": "sine"}},
          "parts": [{"instrument": "a", "notes": "C4"}]})",
       "unknown key \"tune\""},
  };
  for (const auto& c : cases) {
    try {
      MusicScore::Render(Json::parse(c.json));
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.json << "\n  said: " << e.what();
    }
  }
}

TEST(ShippedMusic, EveryPieceIsMadeLoopsWithoutASeamAndLeavesHeadroom) {
  const fs::path content = STILTS_CONTENT_DIR;
  size_t loops = 0;
  for (const auto& e : fs::directory_iterator(content / "music")) {
    if (e.path().extension() != ".json") continue;
    const Sound& s = SoundLibrary::GetMusic(content, e.path().stem().string());
    const std::vector<float>& x = s.Samples();
    ASSERT_GT(x.size(), static_cast<size_t>(Sound::kSampleRate)) << e.path();
    EXPECT_LT(s.Peak(), 0.75f) << e.path() << ": room for the effects";
    EXPECT_GT(s.Peak(), 0.1f) << e.path();
    // Pieces with "sting" in their name are held to the level limits only, not to the seam check,
    // and do not count as loops.
    if (e.path().stem().string().find("sting") != std::string::npos) continue;
    ++loops;
    double largest = 0;
    for (size_t i = 1; i < x.size(); ++i)
      largest = std::max(largest, std::fabs(double(x[i]) - x[i - 1]));
    EXPECT_LE(std::fabs(double(x.front()) - x.back()), largest) << e.path() << ": a seam";
  }
  // Without this, a folder with no looping pieces would pass with nothing checked.
  EXPECT_GE(loops, 2u);
}

}  // namespace
}  // namespace platform
