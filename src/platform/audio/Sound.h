// A short sound ready to play: mono samples at the mixer's rate. Sounds are
// made once and never change, so the audio thread reads them without locks.
// A sound may be made from a recipe that runs the first time its samples are
// asked for (a game thread's play, before the mixer sees it), so sounds that
// never play cost nothing to make. A long one (a music score) is made in
// steps, each a small share of the work, so that it can be made a few steps a
// frame or on another thread (SoundMaker) while the game goes on.
//
// A sound made from a voicing can also be had at another pitch, made at that
// pitch (so it keeps its length), and in other takes (its noise drawn
// afresh): each kept once made, and all of one family, so the mixer can tell
// copies of one sound apart from other sounds.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class Sound {
 public:
  static constexpr int kSampleRate = 48000;
  // Pitches and takes kept per sound; past it, the sound itself plays.
  static constexpr size_t kMaxVoicings = 512;
  using Recipe = std::function<std::vector<float>()>;
  using Voicing = std::function<std::vector<float>(double ratio, uint32_t take)>;
  // One step of making: adds its share of the work to out (the same vector
  // every call) and says whether out is now the whole sound.
  using Steps = std::function<bool(std::vector<float>& out)>;

  Sound() = default;
  Sound(std::string name, std::vector<float> samples)
      : name_(std::move(name)), samples_(std::move(samples)) {}
  Sound(std::string name, Recipe recipe);
  Sound(std::string name, Voicing voicing);
  Sound(std::string name, Steps steps);

  const std::string& Name() const { return name_; }
  // Made on the first call (any thread; one makes it, the others wait), or
  // the rest of it when it is part made.
  const std::vector<float>& Samples() const;
  // One step of making it (any thread; a step under way elsewhere is waited
  // for, never repeated); true once it is made.
  bool MakeStep() const;
  size_t Length() const { return Samples().size(); }
  double Seconds() const { return static_cast<double>(Length()) / kSampleRate; }
  // The largest absolute sample.
  float Peak() const;
  // Whether the samples exist yet (a recipe not run is not).
  bool Made() const;

  // This sound cents above its own pitch (below when negative), take 0 being
  // the sound itself; a sound without a voicing answers itself. Game thread.
  const Sound& At(int cents, uint32_t take = 0) const;
  // Same for every pitch and take of one sound, and stable while it lives.
  const void* Family() const { return family_ ? family_ : this; }

 private:
  struct Pending {
    std::mutex makeMutex;
    Steps steps;
    std::vector<float> building;  // the samples so far
    std::atomic<bool> made{false};
    Voicing voicing;
    std::mutex voicingsMutex;
    std::map<std::pair<int, uint32_t>, std::unique_ptr<Sound>> voicings;
  };
  std::string name_;
  mutable std::vector<float> samples_;
  std::unique_ptr<Pending> pending_;
  const void* family_ = nullptr;  // the heap state of the sound this is a voicing of
};

}  // namespace platform
