/*
 * Renders JSON tone descriptions with SoundSynth and measures the samples: length, envelope, pitch
 * sweep, offsets and padding, and repeatability. One test takes the lower path, ReadTone followed
 * by AddTone or a ToneWriter, to show that a tone written in pieces equals one written in a single
 * call. The last feeds bad descriptions to Render and looks for the place and the problem in the
 * Error. At 48000 samples a second, half a second is the 24000 samples seen in several checks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/Sound.h"
#include "platform/audio/SoundSynth.h"
#include "platform/services/Error.h"
#include "support/AudioMeasure.h"

namespace platform {
namespace {

using stilts::test::Crossings;
using stilts::test::PeakOf;

using Json = nlohmann::json;

TEST(SoundSynth, AToneLastsItsDurationFollowsItsEnvelopeAndSweepsItsPitch) {
  // The envelope splits the 500 ms into attack to 100 ms, decay to 200 ms, sustain to 400 ms and
  // release to 500 ms; the windows below are laid on these borders.
  Json d = Json::parse(R"({"wave": "sine", "duration": 0.5, "pitch": [200, 800],
    "envelope": {"attack": 0.1, "decay": 0.1, "sustain": 0.5, "release": 0.1}, "volume": 0.8})");
  std::vector<float> s = SoundSynth::Render(d);
  ASSERT_EQ(s.size(), 24000u);
  constexpr size_t ms = Sound::kSampleRate / 1000;
  EXPECT_LT(PeakOf(s, 0, 10 * ms), 0.1f);                   // rising from silence
  // The window straddles 100 ms, the one moment when the envelope is at its top and the peak
  // equals the volume.
  EXPECT_NEAR(PeakOf(s, 95 * ms, 110 * ms), 0.8f, 0.03f);   // full at the end of the attack
  EXPECT_NEAR(PeakOf(s, 250 * ms, 350 * ms), 0.4f, 0.02f);  // sustain level times volume
  EXPECT_LT(PeakOf(s, 495 * ms, 500 * ms), 0.03f);          // released to silence
  // Exponential sweep: a quarter of the way the pitch has doubled from 200 Hz.
  EXPECT_NEAR(Crossings(s, 100 * ms, 150 * ms), 200 * std::pow(4.0, 0.25), 25);
  // The middle of this window, 350 ms, is 0.7 of the way, and the whole sweep is a ratio of 4, so
  // about 528 Hz is expected. The pitch climbs inside the window, hence the wide tolerance.
  EXPECT_NEAR(Crossings(s, 300 * ms, 400 * ms), 200 * std::pow(4.0, 0.7), 40);
}

// The square wave has no offset and fills samples 0 to 2400; the noise starts at 0.2 s and fills
// 9600 to 12000. The gaps are compared with exactly zero, so nothing may spill past a tone's
// duration, and "length" pads the end to 24000.
TEST(SoundSynth, TonesStartAtTheirOffsetsAndLengthPadsALoop) {
  Json d = Json::parse(R"({"length": 0.5, "tones": [
    {"wave": "square", "duration": 0.05, "pitch": 300},
    {"wave": "noise", "at": 0.2, "duration": 0.05, "lowpass": 800}]})");
  std::vector<float> s = SoundSynth::Render(d);
  ASSERT_EQ(s.size(), 24000u);
  EXPECT_GT(PeakOf(s, 0, 2400), 0.5f);
  EXPECT_EQ(PeakOf(s, 2400, 9600), 0.0f);
  EXPECT_GT(PeakOf(s, 9600, 12000), 0.05f);
  EXPECT_EQ(PeakOf(s, 12000, 24000), 0.0f);
}

// A long note made a share at a time (a score made a step a frame) carries
// its phase, rotation, filters, noise and envelope from one share to the next.
TEST(SoundSynth, AToneAddedAShareAtATimeIsTheToneAddedAtOnce) {
  // Between them the tones use both sweeps, both filters, mixed and pure noise, a late start and a
  // pitch near the top of the range.
  const char* tones[] = {
      R"({"wave": "square", "at": 0.01, "duration": 0.3, "pitch": 220, "lowpass": 3000})",
      R"({"wave": "triangle", "duration": 0.3, "pitch": [110, 900], "sweep": "linear"})",
      R"({"wave": "saw", "duration": 0.3, "pitch": [900, 100], "noise": 0.3, "highpass": 400})",
      R"({"wave": "noise", "duration": 0.2, "lowpass": 2000,
          "envelope": {"attack": 0.05, "decay": 0.05, "sustain": 0.4, "release": 0.05}})",
      R"({"wave": "sine", "duration": 0.2, "pitch": 19000})",
  };
  for (const char* text : tones) {
    const SoundSynth::Tone t = SoundSynth::ReadTone(Json::parse(text), "");
    // Starting from 100 samples of 0.25 shows that a tone is added to what the buffer holds and
    // that the buffer grows to fit it.
    std::vector<float> whole(100, 0.25f);
    SoundSynth::AddTone(t, 7, 1.5, whole);
    for (size_t share : {size_t{1}, size_t{37}, size_t{5000}}) {
      std::vector<float> out(100, 0.25f);
      SoundSynth::ToneWriter w(t, 7, 1.5, out);
      size_t shares = 0;
      while (!w.Done()) {
        // Holds for the last call too; an Add that reported no work could leave a caller looping
        // for ever.
        EXPECT_GE(w.Add(share), std::min<size_t>(share, SoundSynth::ToneWriter::kSampleWork));
        ++shares;
      }
      // Proves that the tone really was split, since a writer that finished in its first call
      // would match trivially.
      EXPECT_GT(shares, share == 5000 ? 1u : 100u) << text;
      // Exact equality: even a rounding difference at the border of two shares fails.
      EXPECT_EQ(out, whole) << text << " in shares of " << share;
    }
  }
}

// Noise is mixed in here, so its random sequence has to start from the same point on each call.
TEST(SoundSynth, TheSameDescriptionAlwaysGivesTheSameSamples) {
  Json d = Json::parse(R"({"wave": "saw", "duration": 0.2, "pitch": [300, 100], "noise": 0.5,
    "lowpass": 2000})");
  EXPECT_EQ(SoundSynth::Render(d), SoundSynth::Render(d));
}

// Most messages lead with the path of the offending key, such as pitch[1] for the second
// frequency. Some rows break a rule between values: an attack of 0.2 s in a tone of 0.1 s, or a
// tone at 9.95 s that would end at 10.05 s.
TEST(SoundSynth, ABadDescriptionNamesThePlaceAndTheProblem) {
  const struct {
    const char* json;
    const char* message;
  } cases[] = {
      {R"([1])", "expected an object, found a list"},
      {R"({"duration": 0.1, "pitch": 300})", "missing \"wave\""},
      {R"({"wave": "sine", "pitch": 300})", "missing \"duration\""},
      {R"({"wave": "sine", "duration": 0.1})", "missing \"pitch\""},
      {R"({"wave": "organ", "duration": 0.1, "pitch": 300})",
       "wave: unknown wave \"organ\" (expected sine, square, triangle, saw or noise)"},
      {R"({"wave": "sine", "duration": "long", "pitch": 300})",
       "duration: expected a number, found a string"},
      {R"({"wave": "sine", "duration": 0, "pitch": 300})",
       "duration: 0 is out of range (0.001 to 10)"},
      {R"({"wave": "sine", "duration": 0.1, "pitch": [300]})",
       "pitch: expected one frequency or two [from, to]"},
      {R"({"wave": "sine", "duration": 0.1, "pitch": [300, 90000]})",
       "pitch[1]: 90000 is out of range (20 to 20000)"},
      {R"({"wave": "sine", "duration": 0.1, "pitch": 300, "volume": 2})",
       "volume: 2 is out of range (0 to 1)"},
      {R"({"wave": "sine", "duration": 0.1, "pitch": 300, "colour": 1})", "unknown key \"colour\""},
      {R"({"wave": "sine", "duration": 0.1, "pitch": 300, "envelope": {"attack": 0.2}})",
       "envelope: attack, decay and release are longer than the duration"},
      {R"({"wave": "sine", "duration": 0.1, "pitch": 300, "envelope": {"hold": 0.2}})",
       "envelope: unknown key \"hold\""},
      {R"({"wave": "sine", "duration": 0.1, "pitch": 300, "sweep": "cubic"})",
       "sweep: expected \"exponential\" or \"linear\""},
      {R"({"tones": []})", "tones: expected a list of tones"},
      {R"({"tones": [{"wave": "sine", "duration": 0.1, "pitch": 300}, {"wave": "sine"}]})",
       "tones[1]: missing \"duration\""},
      {R"({"tones": [{"wave": "sine", "at": 9.95, "duration": 0.1, "pitch": 300}]})",
       "tones[0]: ends after the longest sound allowed (10 s)"},
      {R"({"tones": [{"wave": "noise", "duration": 0.1}], "wave": "sine"})",
       "unknown key \"wave\" beside \"tones\""},
  };
  for (const auto& c : cases) {
    try {
      SoundSynth::Render(Json::parse(c.json));
      // Records the failure without leaving the loop, so the remaining rows are still tried.
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.json << "\n  said: " << e.what();
    }
  }
}

}  // namespace
}  // namespace platform
