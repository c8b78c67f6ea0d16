// A short sound ready to play: mono samples at the mixer's rate. Sounds are
// made once and never change, so the audio thread reads them without locks.
#pragma once

#include <string>
#include <vector>

namespace platform {

class Sound {
 public:
  static constexpr int kSampleRate = 48000;

  Sound() = default;
  Sound(std::string name, std::vector<float> samples)
      : name_(std::move(name)), samples_(std::move(samples)) {}

  const std::string& Name() const { return name_; }
  const std::vector<float>& Samples() const { return samples_; }
  size_t Length() const { return samples_.size(); }
  double Seconds() const { return static_cast<double>(samples_.size()) / kSampleRate; }
  // The largest absolute sample.
  float Peak() const;

 private:
  std::string name_;
  std::vector<float> samples_;
};

}  // namespace platform
