// A short sound ready to play: mono samples at the mixer's rate. Sounds are
// made once and never change, so the audio thread reads them without locks.
// A sound may be made from a recipe that runs the first time its samples are
// asked for (a game thread's play, before the mixer sees it), so sounds that
// never play cost nothing to make.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class Sound {
 public:
  static constexpr int kSampleRate = 48000;
  using Recipe = std::function<std::vector<float>()>;

  Sound() = default;
  Sound(std::string name, std::vector<float> samples)
      : name_(std::move(name)), samples_(std::move(samples)) {}
  Sound(std::string name, Recipe recipe);

  const std::string& Name() const { return name_; }
  // Made on the first call (any thread; one makes it, the others wait).
  const std::vector<float>& Samples() const;
  size_t Length() const { return Samples().size(); }
  double Seconds() const { return static_cast<double>(Length()) / kSampleRate; }
  // The largest absolute sample.
  float Peak() const;
  // Whether the samples exist yet (a recipe not run is not).
  bool Made() const;

 private:
  struct Pending {
    std::once_flag once;
    Recipe recipe;
    std::atomic<bool> made{false};
  };
  std::string name_;
  mutable std::vector<float> samples_;
  std::unique_ptr<Pending> pending_;
};

}  // namespace platform
