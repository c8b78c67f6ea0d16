/*
 * Drives the mixer by hand, one Render call standing for one block asked for by an output, and
 * compares single samples with values worked out beforehand. A play is queued until the next
 * Render takes it up, so tests render between plays whose order matters. The master volume is
 * shared state, which is why the fixture sets it to 1 around its tests. The last two tests cover
 * the Audio front, which needs an open output, and the ring between two threads.
 */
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

// A ramp 0, 1, 2, ... (scaled), to see positions and rates.
Sound Ramp(size_t n) {
  std::vector<float> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<float>(i) / static_cast<float>(n);
  return Sound("ramp", std::move(s));
}

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override { Device::SetMasterVolume(1); }
  void TearDown() override { Device::SetMasterVolume(1); }
  std::vector<float> Render(size_t n) {
    // Filled with a value no clipped mix can give, so samples that Render leaves unwritten show
    // up.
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

TEST_F(MixerTest, VoicesAddUpAndTheSumIsClipped) {
  Sound s = Flat(100, 0.4f);
  mixer.Play({&s});
  mixer.Play({&s});
  EXPECT_FLOAT_EQ(Render(10)[5], 0.8f);
  // The first two have played only 10 of their 100 samples, so four voices add up to 1.6, held at
  // 1.
  mixer.Play({&s});
  mixer.Play({&s});
  EXPECT_FLOAT_EQ(Render(10)[5], 1.0f);
}

TEST_F(MixerTest, PitchIsThePlaybackRate) {
  Sound s = Ramp(1000);
  mixer.Play({&s, 1, 2.0f});
  std::vector<float> out = Render(600);
  EXPECT_NEAR(out[100], 0.2f, 1e-4);  // twice as far through the sound
  EXPECT_EQ(out[500], 0.0f);          // over after half the samples
  mixer.Play({&s, 1, 0.5f});
  out = Render(2000);
  // Output 101 is at position 50.5, between 0.050 and 0.051.
  EXPECT_NEAR(out[101], 0.0505f, 1e-4);  // halfway between two samples
  EXPECT_GT(out[1998], 0.9f);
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

TEST_F(MixerTest, WhenEveryVoiceIsBusyTheOldestSoundGivesWayButLoopsStay) {
  // Levels differ so the sum tells who is playing: losing a one-shot gives 0.524, losing the loop
  // would give 0.515.
  Sound loop = Flat(100, 0.01f), shot = Flat(48000, 0.001f), last = Flat(48000, 0.5f);
  mixer.Play({&loop, 1, 1, true});
  for (size_t i = 1; i < Mixer::kVoices; ++i) mixer.Play({&shot});
  // Turns the queued plays into voices, so that the newcomer finds all of them busy.
  Render(10);
  EXPECT_EQ(mixer.ActiveVoices(), Mixer::kVoices);
  mixer.Play({&last});
  std::vector<float> out = Render(10);
  EXPECT_EQ(mixer.ActiveVoices(), Mixer::kVoices);
  // The loop, 14 one-shots and the newcomer.
  EXPECT_NEAR(out[0], 0.01f + 14 * 0.001f + 0.5f, 1e-5);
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
