// Mono 16-bit PCM WAV files: how a headless run hands over its mix, and how
// tests read it back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace platform {

class WavFile {
 public:
  int sampleRate = 48000;
  std::vector<int16_t> samples;

  // Appends floats in -1..1 (clamped).
  void Append(const float* data, size_t count);
  // Replaces path whole (see OutputFile); throws platform::Error with the path
  // and the reason when it cannot, leaving what was there.
  void Write(const std::filesystem::path& path) const;
  // Reads what Write writes (mono 16-bit PCM); throws platform::Error otherwise.
  static WavFile Read(const std::filesystem::path& path);
};

}  // namespace platform
