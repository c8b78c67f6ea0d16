// A few voices mixed into one mono stream at 48 kHz, scaled by the device's
// master volume. The game thread starts and stops voices through a queue;
// Render runs on the audio thread (or, headless, right after each frame) and
// neither locks nor allocates.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/audio/SpscRing.h"
#include "platform/audio/VoiceDef.h"

namespace platform {

using VoiceId = uint32_t;  // 0: no voice

class Mixer {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr size_t kVoices = 16;
  static constexpr size_t kQueue = 256;
  // Samples over which a stopped loop fades out and a volume change glides.
  static constexpr uint32_t kFadeSamples = 256;

  // --- game thread
  // Queues the sound; the id stops it later. 0 when the queue is full or the
  // definition plays nothing.
  VoiceId Play(const VoiceDef& def);
  void Stop(VoiceId id);
  void StopAll();
  // Commands refused because the queue was full.
  uint64_t Dropped() const { return dropped_; }

  // --- audio thread
  // Mixes the next frames into out (mono, -1..1). A voice started by a
  // command queued before this call starts at out[0].
  void Render(float* out, size_t frames);
  // Voices sounding after the last Render.
  size_t ActiveVoices() const { return active_.load(std::memory_order_relaxed); }

  // Back to silence with nothing queued. Only while nothing renders.
  void Reset();

 private:
  struct Command {
    enum class Kind : uint8_t { Play, Stop, StopAll };
    Kind kind = Kind::Play;
    VoiceId id = 0;
    VoiceDef def;
  };
  struct Voice {
    VoiceId id = 0;  // 0: free
    const float* data = nullptr;
    size_t length = 0;
    double position = 0;
    float gain = 1;
    float pitch = 1;
    bool loop = false;
    uint32_t fade = 0;  // >0: fading out, samples left
    uint64_t started = 0;
  };

  void Apply(const Command& c);
  void Start(const Command& c);
  void MixVoice(Voice& v, float* out, size_t frames);

  SpscRing<Command, kQueue> queue_;
  // Game thread.
  VoiceId nextId_ = 1;
  uint64_t dropped_ = 0;
  // Audio thread.
  std::array<Voice, kVoices> voices_{};
  uint64_t starts_ = 0;
  float master_ = -1;  // gain of the last rendered sample; -1 before the first block
  float target_ = -1;  // master volume the gain glides to
  float step_ = 0;
  std::atomic<size_t> active_{0};
};

}  // namespace platform
