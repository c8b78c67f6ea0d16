#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/Sound.h"
#include "platform/audio/SpscRing.h"
#include "platform/services/Device.h"

namespace platform {
namespace {

// A constant level lasting n samples: easy to follow through the mix.
Sound Flat(size_t n, float level = 0.5f) {
  return Sound("flat", std::vector<float>(n, level));
}

// A ramp 0, 1, 2, ... (scaled to stay under the limiter), to see positions and rates.
Sound Ramp(size_t n) {
  std::vector<float> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = 0.5f * static_cast<float>(i) / static_cast<float>(n);
  return Sound("ramp", std::move(s));
}

// A sound with pitches and takes: each take a constant level of its own.
Sound Voiced(float level) {
  return Sound("voiced", Sound::Voicing([level](double ratio, uint32_t take) {
                 return std::vector<float>(48000, level * static_cast<float>(ratio) + 0.01f * take);
               }));
}

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Device::SetMasterVolume(1);
    Device::SetMusicVolume(1);
  }
  void TearDown() override {
    Device::SetMasterVolume(1);
    Device::SetMusicVolume(1);
  }
  std::vector<float> Render(size_t n) {
    std::vector<float> out(n, 123.0f);
    mixer.Render(out.data(), n);
    return out;
  }
  Mixer mixer;
};

TEST_F(MixerTest, AQueuedSoundStartsAtTheNextBlockAndEndsWithItsSamples) {
  Sound s = Flat(1000, 0.5f);
  EXPECT_EQ(Render(100), std::vector<float>(100, 0.0f));  // silence is written, not left
  ASSERT_NE(mixer.Play({&s, 0.5f}), 0u);
  std::vector<float> a = Render(800), b = Render(800);
  // Level 0.5 times volume 0.5. The block of 800 leaves 200 of the 1000 samples, so the next one
  // falls silent at index 200.
  EXPECT_FLOAT_EQ(a[0], 0.25f);
  EXPECT_FLOAT_EQ(a[799], 0.25f);
  EXPECT_FLOAT_EQ(b[199], 0.25f);
  EXPECT_FLOAT_EQ(b[200], 0.0f);
  EXPECT_EQ(mixer.ActiveVoices(), 0u);
}

TEST_F(MixerTest, VoicesAddUpAndTheLimiterHoldsTheSumUnderTheCeiling) {
  Sound a = Flat(4800, 0.3f), b = Flat(4800, 0.4f), c = Flat(4800, 0.45f);
  mixer.Play({&a});
  mixer.Play({&b});
  // Under the ceiling the mix passes untouched.
  EXPECT_FLOAT_EQ(Render(10)[5], 0.7f);
  mixer.Play({&c});
  std::vector<float> loud = Render(1000);
  for (float v : loud) ASSERT_LE(v, Mixer::kCeiling);
  // Held at the ceiling, not clipped below it: the 1.15 of the sum comes out
  // at the ceiling, the two older voices, quieter, come back up slowly after the loud one ends.
  EXPECT_FLOAT_EQ(loud[0], Mixer::kCeiling);
  EXPECT_FLOAT_EQ(loud[999], Mixer::kCeiling);
  Sound quiet = Flat(48000, 0.1f);
  Render(4800);  // everything ends
  mixer.Play({&quiet});
  std::vector<float> after = Render(48000);
  EXPECT_LT(after[0], 0.1f);              // still turned down just after the peak
  EXPECT_NEAR(after[47999], 0.1f, 1e-5);  // and back to unity a second later
}

TEST_F(MixerTest, PitchIsThePlaybackRate) {
  Sound s = Ramp(1000);
  mixer.Play({&s, 1, 2.0f});
  std::vector<float> out = Render(600);
  EXPECT_NEAR(out[100], 0.1f, 1e-4);  // twice as far through the sound
  EXPECT_EQ(out[500], 0.0f);          // over after half the samples
  mixer.Play({&s, 1, 0.5f});
  out = Render(2000);
  EXPECT_NEAR(out[101], 0.02525f, 1e-4);  // halfway between two samples
  EXPECT_GT(out[1998], 0.45f);
}

TEST_F(MixerTest, TheMasterVolumeScalesTheMixAndGlidesWhenItChanges) {
  Sound s = Flat(48000, 0.5f);
  Device::SetMasterVolume(0);
  mixer.Play({&s});
  // Muted from the very first sample, while the voice goes on underneath.
  for (float v : Render(800)) ASSERT_EQ(v, 0.0f);
  Device::SetMasterVolume(1);
  std::vector<float> up = Render(800);
  EXPECT_GT(up[0], 0.0f);
  EXPECT_LT(up[0], 0.01f);
  EXPECT_LT(up[100], up[200]);
  EXPECT_FLOAT_EQ(up[Mixer::kFadeSamples], 0.5f);
  Device::SetMasterVolume(0.5f);
  // The glide finishes across blocks shorter than itself.
  for (int i = 0; i < 4; ++i) Render(64);
  EXPECT_FLOAT_EQ(Render(10)[0], 0.25f);
  Device::SetMasterVolume(0);
  // Uses up the glide, so the block after it must be exact silence.
  Render(Mixer::kFadeSamples);
  for (float v : Render(800)) ASSERT_EQ(v, 0.0f);
}

TEST_F(MixerTest, ALoopPlaysUntilStoppedThenFadesOut) {
  Sound s = Ramp(100);
  VoiceId id = mixer.Play({&s, 1, 1, true});
  std::vector<float> out = Render(1000);
  EXPECT_FLOAT_EQ(out[50], out[950]);  // round and round
  EXPECT_EQ(mixer.ActiveVoices(), 1u);
  mixer.Stop(id);
  // The ramp is 100 long and the 1000 samples before were ten whole rounds, so the fade starts at
  // ramp position 0, where the value is 0; index 10 is looked at instead.
  out = Render(1000);
  EXPECT_GT(std::fabs(out[10]), 0.0f);
  EXPECT_EQ(out[Mixer::kFadeSamples], 0.0f);
  EXPECT_EQ(mixer.ActiveVoices(), 0u);
  mixer.Stop(id);  // stopping an ended voice does nothing
  Render(10);
}

TEST_F(MixerTest, WhenEveryVoiceIsBusyTheOldestSoundFadesOutForTheNewOneButLoopsStay) {
  Sound loop = Flat(100, 0.01f), last = Flat(48000, 0.5f);
  std::vector<Sound> shots;
  for (size_t i = 1; i < Mixer::kVoices; ++i) shots.push_back(Flat(48000, 0.001f * i));
  mixer.Play({&loop, 1, 1, true});
  for (const Sound& s : shots) mixer.Play({&s});
  Render(10);
  EXPECT_EQ(mixer.ActiveVoices(), Mixer::kVoices);
  mixer.Play({&last});
  std::vector<float> out = Render(Mixer::kStealSamples + 10);
  EXPECT_EQ(mixer.ActiveVoices(), Mixer::kVoices);
  // The loop, the newer one-shots and the newcomer; the oldest one-shot (the
  // first, 0.001) is going, over a few milliseconds, not cut.
  float others = 0.01f + 0.5f;
  for (size_t i = 1; i < shots.size(); ++i) others += 0.001f * static_cast<float>(i + 1);
  EXPECT_NEAR(out[0], others + 0.001f, 1e-5);
  EXPECT_NEAR(out[Mixer::kStealSamples / 2], others + 0.0005f, 2e-5);
  EXPECT_NEAR(out[Mixer::kStealSamples + 5], others, 1e-5);
}

TEST_F(MixerTest, AtMostTwoCopiesOfASoundAtOncePitchesAndTakesIncluded) {
  Sound voiced = Voiced(0.1f), other = Flat(48000, 0.05f);
  const Sound& up = voiced.At(1200);    // an octave up: level 0.2
  const Sound& take = voiced.At(0, 2);  // another take: level 0.12
  EXPECT_EQ(up.Length(), voiced.Length()) << "a pitch keeps the length";
  EXPECT_EQ(up.Family(), voiced.Family());
  EXPECT_EQ(&voiced.At(1200), &up) << "made once, kept";
  mixer.Play({&other});
  mixer.Play({&voiced});
  mixer.Play({&up});
  std::vector<float> out = Render(10);
  EXPECT_NEAR(out[0], 0.05f + 0.1f + 0.2f, 1e-5);
  // A third copy: the first gives way, fading, and the other sound stays.
  mixer.Play({&take});
  out = Render(Mixer::kStealSamples + 10);
  EXPECT_NEAR(out[0], 0.05f + 0.1f + 0.2f + 0.12f, 1e-5);
  EXPECT_NEAR(out[Mixer::kStealSamples + 5], 0.05f + 0.2f + 0.12f, 1e-5);
  for (size_t i = 1; i < out.size(); ++i)
    ASSERT_LT(std::fabs(out[i] - out[i - 1]), 0.001f) << "a jump at " << i;
}

TEST_F(MixerTest, TheMusicSwitchAndTheDuckMoveTheMusicAloneAndAStingIsNotDucked) {
  Sound music = Flat(4800, 0.2f), effect = Flat(480000, 0.1f), sting = Flat(480000, 0.05f);
  Device::SetMusicVolume(0);
  mixer.SetMusic(&music);
  mixer.Play({&effect});
  EXPECT_FLOAT_EQ(Render(100)[0], 0.1f) << "music off from the first sample, effects on";
  Device::SetMusicVolume(1);
  Render(Mixer::kFadeSamples);
  EXPECT_FLOAT_EQ(Render(10)[0], 0.3f);
  // The same piece again goes on where it is (no restart, no second voice).
  mixer.SetMusic(&music);
  Render(10);
  EXPECT_EQ(mixer.ActiveVoices(), 2u);
  mixer.Duck(0.5f, 0.5f);
  mixer.Play({&sting, 1, 1, false, Bus::Sting});
  std::vector<float> ducked = Render(24000);
  EXPECT_NEAR(ducked[0], 0.35f, 1e-3);
  EXPECT_NEAR(ducked[12000], 0.1f + 0.1f + 0.05f, 1e-5) << "music at half, sting whole";
  std::vector<float> back = Render(48000);
  EXPECT_LT(back[0], 0.26f);
  EXPECT_NEAR(back[47999], 0.35f, 1e-5) << "the music comes back after the duck";
  Device::SetMusicVolume(0);
  Render(Mixer::kFadeSamples);
  EXPECT_FLOAT_EQ(Render(10)[0], 0.1f) << "the switch silences the sting too";
  Device::SetMusicVolume(1);
}

TEST_F(MixerTest, ANewPieceCrossesOverTheOldAndNoneFadesTheMusicOut) {
  Sound first = Flat(4800, 0.2f), second = Flat(4800, 0.4f);
  mixer.SetMusic(&first);
  EXPECT_FLOAT_EQ(Render(10)[0], 0.2f) << "from silence the music starts at once";
  mixer.SetMusic(&second);
  std::vector<float> over = Render(Mixer::kMusicFadeSamples + 10);
  EXPECT_NEAR(over[Mixer::kMusicFadeSamples / 2], 0.3f, 1e-3);
  EXPECT_FLOAT_EQ(over[Mixer::kMusicFadeSamples + 5], 0.4f);
  for (size_t i = 1; i < over.size(); ++i) ASSERT_LT(std::fabs(over[i] - over[i - 1]), 1e-4f);
  mixer.SetMusic(nullptr);
  Render(Mixer::kMusicFadeSamples);
  EXPECT_EQ(Render(10)[0], 0.0f);
  EXPECT_EQ(mixer.ActiveVoices(), 0u);
}

// A piece made in the given number of steps (the test takes them): a rising
// line from 0.3, to see where it starts.
Sound Later(int steps) {
  return Sound("later", Sound::Steps([steps](std::vector<float>& out) mutable {
                 if (--steps > 0) return false;
                 out.resize(4800);
                 for (size_t i = 0; i < out.size(); ++i)
                   out[i] = 0.3f + 1e-5f * static_cast<float>(i);
                 return true;
               }));
}

TEST_F(MixerTest, MusicNotMadeYetWaitsForItWithoutMakingItThenStartsOnItsFirstSample) {
  // From silence: silent until made, then at once from its start.
  Sound later = Later(3);
  mixer.SetMusic(&later);
  EXPECT_EQ(Render(100)[50], 0.0f);
  EXPECT_FALSE(later.Made()) << "the mixer made the piece";
  while (!later.MakeStep()) {
  }
  std::vector<float> now = Render(10);
  EXPECT_FLOAT_EQ(now[0], 0.3f);
  EXPECT_FLOAT_EQ(now[5], 0.3f + 5e-5f);

  // Over a piece playing: that one plays on, then gives way as usual.
  Mixer other;
  Sound old = Flat(48000, 0.2f), next = Later(2);
  other.SetMusic(&old);
  other.SetMusic(&next);
  std::vector<float> out(Mixer::kMusicFadeSamples + 10);
  other.Render(out.data(), 1000);
  EXPECT_FLOAT_EQ(out[999], 0.2f);
  while (!next.MakeStep()) {
  }
  other.Render(out.data(), out.size());
  EXPECT_NEAR(out[Mixer::kMusicFadeSamples / 2], 0.2f * 0.5f + 0.3f * 0.5f, 0.02f);
  EXPECT_NEAR(out.back(), 0.3f + 1e-5f * ((Mixer::kMusicFadeSamples + 9) % 4800), 1e-4f);

  // A newer ask wins over a piece still waiting.
  Mixer third;
  Sound slow = Later(2);
  third.SetMusic(&slow);
  third.SetMusic(&old);
  third.Render(out.data(), 10);
  while (!slow.MakeStep()) {
  }
  third.Render(out.data(), 10);
  EXPECT_FLOAT_EQ(out[5], 0.2f);
  Sound slower = Later(2);
  third.SetMusic(&slower);
  third.Render(out.data(), 10);
  third.SetMusic(nullptr);
  third.Render(out.data(), 10);
  while (!slower.MakeStep()) {
  }
  third.Render(out.data(), Mixer::kMusicFadeSamples + 10);
  EXPECT_EQ(out.back(), 0.0f) << "the waiting piece started after the music was stopped";
}

TEST_F(MixerTest, AFullQueueRefusesAndCountsWhatItDrops) {
  Sound s = Flat(10);
  for (size_t i = 0; i < Mixer::kQueue; ++i) ASSERT_NE(mixer.Play({&s}), 0u);
  EXPECT_EQ(mixer.Play({&s}), 0u);
  EXPECT_EQ(mixer.Dropped(), 1u);
  Render(10);
  EXPECT_NE(mixer.Play({&s}), 0u);
  EXPECT_EQ(mixer.Play({nullptr}), 0u);
}

TEST(Audio, PlaysAreDroppedWhileNoOutputIsOpen) {
  Sound s = Flat(100, 0.5f);
  // The output is shared state, so the test starts by closing it.
  Audio::Close();
  EXPECT_EQ(Audio::Play(s), 0u);
  Audio::Open();
  EXPECT_NE(Audio::Play(s), 0u);
  std::vector<float> out(10);
  Audio::Output().Render(out.data(), out.size());
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  Audio::Close();
  EXPECT_FALSE(Audio::IsOpen());
}

TEST(SpscRing, OneThreadFeedsAnotherInOrderWithoutLoss) {
  SpscRing<uint32_t, 64> ring;
  constexpr uint32_t kItems = 200000;
  std::thread consumer([&] {
    uint32_t expected = 0, v = 0;
    while (expected < kItems)
      if (ring.Pop(v)) {
        ASSERT_EQ(v, expected++);
      }
  });
  // Push fails while the ring is full, and i stays put for another try; 200000 items through a
  // ring of 64 go round thousands of times.
  for (uint32_t i = 0; i < kItems;)
    if (ring.Push(i)) ++i;
  consumer.join();
  EXPECT_EQ(ring.Size(), 0u);
}

}  // namespace
}  // namespace platform
