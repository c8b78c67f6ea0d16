/*
 * Writes float samples to a WAV file, reads them back as 16-bit integers and checks that malformed
 * files and unwritable paths throw Error. A second test watches how the sample buffer grows over a
 * long capture.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <vector>

#include "platform/audio/WavFile.h"
#include "platform/services/Error.h"
#include "support/ScratchDir.h"

namespace platform {
namespace {

TEST(WavFile, WhatIsWrittenReadsBackAndOtherFilesAreRefused) {
  stilts::test::ScratchDir dir;
  WavFile w;
  const float in[] = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 3.0f, -3.0f};
  w.Append(in, std::size(in));
  w.Write(dir.Path() / "a.wav");
  // A 44-byte header and two bytes a sample: 44 + 14 = 58.
  EXPECT_EQ(std::filesystem::file_size(dir.Path() / "a.wav"), 44u + 2 * std::size(in));
  WavFile r = WavFile::Read(dir.Path() / "a.wav");
  EXPECT_EQ(r.sampleRate, 48000);
  // Full scale is 32767 both ways, values beyond 1 are clamped, and 0.5 gives 16383.5, rounded to
  // 16384.
  EXPECT_EQ(r.samples, (std::vector<int16_t>{0, 16384, -16384, 32767, -32767, 32767, -32767}));

  std::ofstream(dir.Path() / "b.wav") << "RIFF....WAVEjunk";
  EXPECT_THROW(WavFile::Read(dir.Path() / "b.wav"), Error);
  std::ofstream(dir.Path() / "c.wav") << "hello";
  EXPECT_THROW(WavFile::Read(dir.Path() / "c.wav"), Error);
  EXPECT_THROW(w.Write(dir.Path() / "no" / "such" / "dir.wav"), Error);
}

TEST(WavFile, ALongCaptureGrowsItsBufferGeometrically) {
  // A headless run appends one frame's block at a time; growing to fit each
  // block exactly would copy the whole capture on every frame.
  WavFile w;
  const std::vector<float> block(800, 0.25f);
  std::set<size_t> capacities;
  constexpr size_t kFrames = 20000;
  for (size_t f = 0; f < kFrames; ++f) {
    w.Append(block.data(), block.size());
    capacities.insert(w.samples.capacity());
  }
  EXPECT_EQ(w.samples.size(), kFrames * block.size());
  // Doubling from 800 to 16 million samples takes about 15 sizes, while exact fits would take
  // 20000.
  EXPECT_LE(capacities.size(), 40u) << "the buffer was moved " << capacities.size() << " times";
  EXPECT_EQ(w.samples.back(), static_cast<int16_t>(8192));
}

}  // namespace
}  // namespace platform
