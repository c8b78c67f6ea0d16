// Music as content: a short score of instruments (the synthesiser's voices)
// playing patterns of notes, made into one sound. A looped score folds the
// tails of its last notes onto its start, so it goes round without a seam.
//
//   {"tempo": 112, "beats": 16, "volume": 0.6,
//    "instruments": {"bass": {"wave": "triangle", "lowpass": 900, "gate": 0.9,
//                             "envelope": {"attack": 0.005, "release": 0.08}}},
//    "parts": [{"instrument": "bass", "step": 0.5, "notes": "C2 - G1 . | A1 - F1 ."}]}
//
// tempo: beats a minute. beats: the score's length. loop: false makes a sting
// that plays once (its tail kept). An instrument is a tone without "at" and
// "duration" (and "pitch" only for "x"), plus "gate": the share of a note's
// steps it sounds. A part plays its notes one "step" (in beats) apart from
// beat "from", and again from the start until the score ends (unless "repeat"
// is false). Notes: C4 is middle C (sharps '#', flats 'b'), "x" the
// instrument's own pitch, "-" holds the last note a step longer, "." rests,
// "|" is only for reading.
#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "platform/audio/Sound.h"

namespace platform {

class MusicScore {
 public:
  static constexpr double kMaxSeconds = 60;
  static constexpr size_t kMaxNotes = 4096;
  static constexpr size_t kMaxParts = 32;

  // Work (SoundSynth::ToneWriter's measure) one step of making does at most:
  // a millisecond or two here, for a frame that makes it a step at a time.
  static constexpr size_t kStepWork = 400000;

  // Checks the score now (errors name the place: "parts[1].notes: \"H2\" is
  // not a note") and returns what renders it later, in small steps; the
  // samples are the same however the steps are spread.
  static Sound::Steps Prepare(const nlohmann::json& score);
  static std::vector<float> Render(const nlohmann::json& score);
};

}  // namespace platform
