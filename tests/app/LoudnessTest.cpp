// How loud a headless run's sound file is, measured as a loudness meter
// would (ITU BS.1770: K-weighted, gated, true peak): a bot's win sits at a
// phone game's loudness with the music on, never falls into a silent gap,
// and the switches do what they say.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "app/HeadlessOptions.h"
#include "app/HeadlessRunner.h"
#include "app/Options.h"
#include "platform/audio/WavFile.h"
#include "platform/services/Device.h"
#include "platform/services/Store.h"
#include "support/AudioMeasure.h"
#include "support/ScratchDir.h"

namespace stilts::app {
namespace {

using test::HeadlessOptions;

std::vector<int16_t> Sine(double hz, double amplitude, double seconds, double phase = 0) {
  std::vector<int16_t> s(static_cast<size_t>(seconds * 48000));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<int16_t>(
        std::lrint(32767 * amplitude *
                   std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / 48000 + phase)));
  return s;
}

TEST(LoudnessMeter, ReadsTheReferenceToneGatesSilenceAndFindsPeaksBetweenSamples) {
  // A 1 kHz sine at -20 dBFS measures -23 LUFS (full scale reads -3.01).
  EXPECT_NEAR(stilts::test::Measure(Sine(1000, 0.1, 5)).integrated, -23.0, 0.1);
  // Silence around it does not pull it down: the gates leave it out.
  std::vector<int16_t> gapped(48000 * 10, 0);
  const std::vector<int16_t> tone = Sine(1000, 0.1, 5);
  std::copy(tone.begin(), tone.end(), gapped.begin() + 48000 * 3);
  const stilts::test::Loudness g = stilts::test::Measure(gapped);
  // Ungated, the ten seconds would average -26.
  EXPECT_NEAR(g.integrated, -23.0, 0.4);
  EXPECT_EQ(g.momentary.size(), 97u);
  EXPECT_LT(g.momentary[5], -70);
  // Low frequencies count for less (the K-weighting's high-pass).
  EXPECT_LT(stilts::test::Measure(Sine(40, 0.1, 5)).integrated, -24.5);
  // A quarter-rate sine sampled 45 degrees off its peaks: the samples reach
  // -9 dB, the wave between them -6.
  const std::vector<int16_t> quarter = Sine(12000, 0.5, 1, std::numbers::pi / 4);
  EXPECT_NEAR(stilts::test::Measure(quarter).truePeak, -6.02, 0.1);
}

struct Recorded {
  RunResult result;
  stilts::test::Loudness loudness;
  std::vector<int16_t> samples;
};

Recorded PlayLevel(int level, const std::string& key = "", int value = 0) {
  stilts::test::ScratchDir tmp;
  platform::Device::SetMasterVolume(1);
  platform::Store::Open(tmp.Path() / "data");
  if (!key.empty()) platform::Store::SetInt(key, value);
  Options o = HeadlessOptions(tmp.Path() / "data");
  o.autoplay = true;
  o.level = level;
  o.audioOut = (tmp.Path() / "run.wav").string();
  Recorded r;
  r.result = HeadlessRunner::Play(o);
  r.samples = platform::WavFile::Read(o.audioOut).samples;
  r.loudness = stilts::test::Measure(r.samples);
  platform::Device::SetMasterVolume(1);
  platform::Device::SetMusicVolume(1);
  return r;
}

TEST(Loudness, ABotWinSitsAtAPhoneGamesLoudnessUnderItsPeakCeilingWithoutGaps) {
  for (int level : {4, 10}) {
    const Recorded r = PlayLevel(level);
    ASSERT_EQ(r.result.outcome, "win") << r.result.Line();
    EXPECT_NEAR(r.loudness.integrated, -16, 2) << "level " << level;
    EXPECT_LE(r.loudness.truePeak, -1) << "level " << level;
    // After the first second, no 400 ms of play falls under -35 LUFS.
    for (size_t i = 10; i < r.loudness.momentary.size(); ++i)
      EXPECT_GE(r.loudness.momentary[i], -35)
          << "level " << level << ": the 400 ms from " << i * 0.1 << " s";
  }
}

TEST(Loudness, WithTheMusicOffTheEffectsRemainAndTheGapsAreQuiet) {
  const Recorded on = PlayLevel(4);
  const Recorded off = PlayLevel(4, "music", 1);
  ASSERT_EQ(off.result.outcome, "win") << off.result.Line();
  ASSERT_EQ(off.samples.size(), on.samples.size());
  // The gates leave the quiet out, so the moments measure as loud as with
  // the music under them.
  EXPECT_NEAR(off.loudness.integrated, on.loudness.integrated, 4) << "the effects are still heard";
  EXPECT_LE(off.loudness.truePeak, -1);
  size_t quietOn = 0, quietOff = 0;
  for (double m : on.loudness.momentary) quietOn += m < -35;
  for (double m : off.loudness.momentary) quietOff += m < -35;
  EXPECT_EQ(quietOn, 0u);
  EXPECT_GT(quietOff, 10u) << "between the moments there is no music";
}

TEST(Loudness, WithTheSoundOffTheFileIsSilentMusicAndAll) {
  const Recorded r = PlayLevel(4, "volume", 1);
  ASSERT_EQ(r.result.outcome, "win") << r.result.Line();
  for (size_t i = 0; i < r.samples.size(); ++i) ASSERT_EQ(r.samples[i], 0) << "sample " << i;
}

}  // namespace
}  // namespace stilts::app
