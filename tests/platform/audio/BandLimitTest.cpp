// The shipped cues as a phone plays them: square and saw tones without
// aliasing at any pitch a cue climbs to, energy where a small speaker has
// it, and pitches made at the pitch rather than by playing faster.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/audio/Sound.h"
#include "platform/audio/SoundLibrary.h"
#include "platform/audio/SoundSynth.h"
#include "support/AudioMeasure.h"
#include "support/TextFile.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using stilts::test::Crossings;

constexpr double kRate = Sound::kSampleRate;
constexpr size_t kWindow = 8192;

// dB between the power on the harmonics of f (within the window's main lobe)
// and the power anywhere else above 20 Hz.
double AliasMargin(const std::vector<double>& x, double f) {
  // Taken from the middle, clear of the tone's start and end. x needs at least kWindow samples:
  // the start is unsigned and would wrap round for fewer.
  const std::vector<double> p = stilts::test::PowerSpectrum(x, x.size() / 2 - kWindow / 2, kWindow);
  const double binHz = kRate / kWindow;
  std::vector<bool> harmonic(p.size(), false);
  for (double h = f; h < kRate / 2; h += f) {
    const long centre = std::lround(h / binHz);
    // A window smears each harmonic over nearby bins, so eleven count as tone. An alias landing
    // inside them is counted as tone too.
    for (long k = centre - 5; k <= centre + 5; ++k)
      if (k >= 0 && k < static_cast<long>(p.size())) harmonic[static_cast<size_t>(k)] = true;
  }
  double tone = 0, alias = 0;
  // Starting past 20 Hz keeps a constant offset out of the sum.
  for (size_t k = static_cast<size_t>(20 / binHz) + 1; k < p.size(); ++k)
    (harmonic[k] ? tone : alias) += p[k];
  // The floor avoids dividing by zero when nothing is left between the harmonics. 50 dB means
  // 100000 times more power on the harmonics than off them.
  return 10 * std::log10(tone / std::max(alias, 1e-30));
}

// A full sustain with no attack, decay or release holds the level, so no envelope spreads power
// off the harmonics. A lowpass of 0 leaves the key out.
std::vector<double> Steady(const std::string& wave, double hz, double lowpass) {
  Json d = {{"wave", wave},
            {"duration", 0.5},
            {"pitch", hz},
            {"envelope", {{"attack", 0.0}, {"decay", 0.0}, {"sustain", 1.0}, {"release", 0.0}}}};
  if (lowpass > 0) d["lowpass"] = lowpass;
  std::vector<float> s = SoundSynth::Render(d);
  return std::vector<double>(s.begin(), s.end());
}

Json ReadJson(const fs::path& p) {
  return Json::parse(stilts::test::ReadText(p));
}

// Shows that the limit of 50 tells the two apart: the naive wave must stay under 45. The pitch
// matters, as one dividing the sample rate evenly would fold its aliases onto its own harmonics,
// out of sight.
TEST(BandLimit, TheMeasureSeesTheAliasingOfANaiveSquare) {
  // A square wave made sample by sample folds its high harmonics back down.
  const double f = 1318.5;
  std::vector<double> naive(24000);
  for (size_t i = 0; i < naive.size(); ++i)
    naive[i] = std::fmod(f * static_cast<double>(i) / kRate, 1.0) < 0.5 ? 1 : -1;
  EXPECT_LT(AliasMargin(naive, f), 45);
  EXPECT_GE(AliasMargin(Steady("square", f, 0), f), 50);
}

TEST(BandLimit, EverySquareAndSawToneOfTheShippedCuesIsFiftyDecibelsAboveItsAliases) {
  const fs::path content = STILTS_CONTENT_DIR;
  size_t checked = 0;
  for (const auto& e : fs::directory_iterator(content / "sounds")) {
    if (e.path().extension() != ".json") continue;
    const Json d = ReadJson(e.path());
    // A cue lists its tones or is itself a single tone; wrapping the latter lets one loop serve
    // both.
    const Json tones = d.contains("tones") ? d["tones"] : Json::array({d});
    for (const Json& t : tones) {
      const std::string wave = t.value("wave", "");
      if (wave != "square" && wave != "saw") continue;
      const Json& pitch = t["pitch"];
      std::vector<double> ends = pitch.is_array() ? std::vector<double>{pitch[0], pitch[1]}
                                                  : std::vector<double>{pitch.get<double>()};
      // As played, and two octaves up: the most any cue of the game climbs.
      for (double hz : ends)
        for (double ratio : {1.0, 4.0}) {
          const double f = hz * ratio;
          EXPECT_GE(AliasMargin(Steady(wave, f, t.value("lowpass", 0.0)), f), 50)
              << e.path().filename() << " " << wave << " at " << f << " Hz";
          ++checked;
        }
    }
  }
  // Guards against passing with nothing checked. A tone with one pitch adds 2 checks and one with
  // a pair adds 4, so four single-pitch tones are enough.
  EXPECT_GE(checked, 8u);
}

TEST(BandLimit, EveryShippedCueHasMostOfItsEnergyAbove300Hz) {
  const fs::path content = STILTS_CONTENT_DIR;
  for (const auto& e : fs::directory_iterator(content / "sounds")) {
    if (e.path().extension() != ".json") continue;
    const Sound& s = SoundLibrary::Get(content, e.path().stem().string());
    const std::vector<double> x(s.Samples().begin(), s.Samples().end());
    // Zeros fill the cue up to a power of two, so its whole length is measured: 9600 samples
    // become 16384.
    size_t n = 1;
    while (n < x.size()) n <<= 1;
    std::vector<double> padded = x;
    padded.resize(n, 0.0);
    const std::vector<double> p = stilts::test::PowerSpectrum(padded, 0, n);
    double low = 0, all = 0;
    for (size_t k = 0; k < p.size(); ++k) {
      all += p[k];
      if (static_cast<double>(k) * kRate / static_cast<double>(n) < 300) low += p[k];
    }
    // Less than 40% may lie under 300 Hz. A silent cue gives 0 / 0, which is not a number, and
    // fails too.
    EXPECT_GT(1 - low / all, 0.6) << e.path().filename() << ": " << 100 * low / all
                                  << "% of its energy under 300 Hz";
  }
}

TEST(BandLimit, APitchIsMadeAtThePitchKeepingTheLengthAndTakesDifferSlightly) {
  Sound s("tone", SoundSynth::Prepare(Json::parse(
                      R"({"tones": [{"wave": "sine", "duration": 0.2, "pitch": 500},
                         {"wave": "noise", "duration": 0.2, "volume": 0.05}]})")));
  const Sound& up = s.At(700);  // a fifth up
  ASSERT_EQ(up.Length(), s.Length());
  // 700 cents are 7 semitones, so about 1.498 times as many crossings over the same stretch.
  EXPECT_NEAR(Crossings(up.Samples(), 1000, 9000) / Crossings(s.Samples(), 1000, 9000),
              std::exp2(7.0 / 12), 0.02);
  const Sound& take = s.At(0, 1);
  // Fatal, because the loop below reads take up to the length of s.
  ASSERT_EQ(take.Length(), s.Length());
  EXPECT_NE(take.Samples(), s.Samples()) << "another take draws other noise";
  double diff = 0;
  for (size_t i = 0; i < s.Length(); ++i)
    diff = std::max(diff, std::fabs(double(take.Samples()[i]) - s.Samples()[i]));
  EXPECT_LT(diff, 0.15) << "but the same sound";
  // Addresses are compared: a take is made once and kept, and At(0, 0) is the sound itself.
  EXPECT_EQ(&s.At(0, 1), &take);
  EXPECT_EQ(&s.At(0, 0), &s);
}

}  // namespace
}  // namespace platform
