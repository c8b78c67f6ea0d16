// A few voices mixed into one mono stream at 48 kHz: effects, and music on a
// bus of its own that the music switch scales and a duck lowers; then the
// device's master volume and a limiter that holds every peak under the
// ceiling. The game thread starts and stops voices through a queue; Render
// runs on the audio thread (or, headless, right after each frame) and neither
// locks nor allocates.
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
  // A voice that gives way to a newer one fades out over these (5 ms).
  static constexpr uint32_t kStealSamples = 240;
  // Copies of one sound (any pitch or take of it) sounding at once.
  static constexpr size_t kCopies = 2;
  // One music piece gives way to another over this (0.3 s).
  static constexpr uint32_t kMusicFadeSamples = 14400;
  // The limiter's ceiling: -2 dBFS, so peaks between samples stay under -1 dB.
  static constexpr float kCeiling = 0.794f;

  // --- game thread
  // Queues the sound; the id stops it later. 0 when the queue is full or the
  // definition plays nothing.
  VoiceId Play(const VoiceDef& def);
  void Stop(VoiceId id);
  void StopAll();
  // The looped music: a new piece fades in as the last fades out; the piece
  // already playing goes on (its gain follows); nullptr fades the music out.
  // A piece not made yet (Sound::Made) starts once it is, the last piece
  // playing on until then; the mixer never makes it.
  void SetMusic(const Sound* loop, float gain = 1);
  // The music bus falls to gain (0..1) for seconds, then comes back.
  void Duck(float gain, float seconds);
  // Commands refused because the queue was full.
  uint64_t Dropped() const { return dropped_; }

  // --- audio thread
  // Mixes the next frames into out (mono, -1..1). A voice started by a
  // command queued before this call starts at out[0].
  void Render(float* out, size_t frames);
  // Voices sounding after the last Render (fading ones included).
  size_t ActiveVoices() const { return active_.load(std::memory_order_relaxed); }

  // Back to silence with nothing queued. Only while nothing renders.
  void Reset();

 private:
  struct Command {
    enum class Kind : uint8_t { Play, Stop, StopAll, Music, Duck };
    Kind kind = Kind::Play;
    VoiceId id = 0;
    VoiceDef def;
    float seconds = 0;
  };
  struct Voice {
    VoiceId id = 0;  // 0: free
    const float* data = nullptr;
    size_t length = 0;
    const void* family = nullptr;
    double position = 0;
    float gain = 1;
    float pitch = 1;
    bool loop = false;
    Bus bus = Bus::Effects;
    uint32_t fade = 0;      // >0: fading out, samples left
    uint32_t fadeFrom = 0;  // the fade's length
    uint32_t rise = 0;      // >0: fading in, samples done so far
    uint32_t riseLength = 0;
    uint64_t started = 0;
  };
  // A gain that moves towards its target by a fixed step per sample.
  struct Glide {
    float value = 1, target = 1, step = 0;
    void To(float t, uint32_t samples);
    float Next();
  };

  void Apply(const Command& c);
  void Start(const Command& c);
  void StartMusic(const Command& c);
  Voice* FreeSlot(bool forMusic);
  void FadeOut(Voice& v, uint32_t samples);
  void Steal(Voice& v);
  void MixVoice(Voice& v, float* out, size_t frames);
  void RenderBlock(float* out, size_t frames);

  SpscRing<Command, kQueue> queue_;
  // Game thread.
  VoiceId nextId_ = 1;
  uint64_t dropped_ = 0;
  const Sound* musicAsked_ = nullptr;
  float musicGainAsked_ = -1;
  // Audio thread.
  static constexpr size_t kBlock = 256;
  std::array<Voice, kVoices> voices_{};
  // Voices that gave way, fading out beside the ones that took their place.
  std::array<Voice, 8> leaving_{};
  std::array<float, kBlock> fx_{}, music_{}, sting_{};
  VoiceId music_id_ = 0;
  // The music asked for while its piece was still being made.
  Command waitingMusic_{};
  bool musicWaits_ = false;
  uint64_t starts_ = 0;
  float master_ = -1;  // gain of the last rendered sample; -1 before the first block
  float target_ = -1;  // master volume the gain glides to
  float step_ = 0;
  float musicOn_ = -1;  // the music switch's gain, glided like the master
  Glide musicGlide_;
  Glide duck_;
  uint64_t duckHold_ = 0;  // samples the duck stays down
  double limit_ = 1;       // the limiter's gain (double: its last steps back to 1 are tiny)
  std::atomic<size_t> active_{0};
};

}  // namespace platform
