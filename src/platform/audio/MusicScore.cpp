/*
 * Turns a JSON score into a step function that renders it into one sample buffer. Prepare does the
 * checking and expands the parts into a flat list of tones with absolute times in seconds; the
 * function it returns then synthesises them, a bounded amount of work per call, pads the buffer to
 * the score's length and folds the tail of a loop. Progress between calls lives in shared state,
 * and the tone writer keeps a reference to the buffer, so the same vector must be passed every
 * time. Render runs that function to its end in one go.
 */
#include "platform/audio/MusicScore.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "platform/audio/SoundSynth.h"
#include "platform/services/Error.h"
#include "platform/services/JsonKind.h"

namespace platform {

namespace {

using Json = nlohmann::json;
using Tone = SoundSynth::Tone;

[[noreturn]] void Fail(const std::string& place, const std::string& problem) {
  throw Error(place.empty() ? problem : place + ": " + problem);
}

struct Instrument {
  Tone tone;
  double gate = 0.9;
  bool pitched = false;  // has a pitch of its own, for "x"
};

// Semitones from A4 of a note name such as C4, F#3 or Bb2; false if it is not one.
bool NoteOf(const std::string& s, double& hz) {
  static const int kSteps[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  if (s.size() < 2 || s.size() > 4) return false;
  // Clearing bit 0x20 folds lower case to upper, so "c4" reads as C4.
  const char letter = static_cast<char>(s[0] & ~0x20);
  if (letter < 'A' || letter > 'G') return false;
  int semitone = kSteps[letter - 'A'];
  size_t at = 1;
  if (s[at] == '#') {
    ++semitone;
    ++at;
  } else if (s[at] == 'b') {
    --semitone;
    ++at;
  }
  // Exactly one octave digit must be left, so "C#" and "C10" are refused. The caller's hz is
  // untouched on refusal.
  if (at + 1 != s.size() || s[at] < '0' || s[at] > '8') return false;
  // C4 is 12 * (4 + 1) + 0 = 60 and A4 is 69, which gives exactly 440 Hz below. Cb4 comes out as
  // 59, the same as B3.
  const int midi = 12 * (s[at] - '0' + 1) + semitone;
  hz = 440.0 * std::exp2((midi - 69) / 12.0);
  return true;
}

std::map<std::string, Instrument> ReadInstruments(const Json& j) {
  if (!j.is_object() || j.empty())
    Fail("instruments", std::string("expected an object of instruments, found ") + JsonKind::Of(j));
  std::map<std::string, Instrument> out;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string place = "instruments." + it.key();
    if (!it->is_object())
      Fail(place, std::string("expected an object, found ") + JsonKind::Of(*it));
    // A copy, because "gate" has to be taken out before ReadTone, which refuses keys it does not
    // know.
    Json tone = *it;
    Instrument ins;
    if (tone.contains("gate")) {
      ins.gate = SoundSynth::Number(tone["gate"], place + ".gate", 0.05, 1);
      tone.erase("gate");
    }
    // An untimed ReadTone does not insist on a pitch, so whether one was given is noted here for
    // Prepare to test.
    ins.pitched = tone.contains("pitch");
    ins.tone = SoundSynth::ReadTone(tone, place, false);
    out.emplace(it.key(), ins);
  }
  return out;
}

}  // namespace

Sound::Steps MusicScore::Prepare(const Json& d) {
  if (!d.is_object()) Fail("", std::string("expected an object, found ") + JsonKind::Of(d));
  double tempo = 0, beats = 0, volume = 1;
  bool loop = true;
  // Tested first because the const lookups d["instruments"] and d["parts"] below require their
  // keys to exist.
  for (const char* key : {"tempo", "beats", "instruments", "parts"})
    if (!d.contains(key)) Fail("", std::string("missing \"") + key + "\"");
  for (auto it = d.begin(); it != d.end(); ++it) {
    const std::string& k = it.key();
    if (k == "tempo")
      tempo = SoundSynth::Number(*it, k, 20, 300);
    else if (k == "beats")
      beats = SoundSynth::Number(*it, k, 0.25, 1024);
    else if (k == "volume")
      volume = SoundSynth::Number(*it, k, 0, 1);
    else if (k == "loop") {
      if (!it->is_boolean())
        Fail(k, std::string("expected true or false, found ") + JsonKind::Of(*it));
      loop = it->get<bool>();
    } else if (k != "instruments" && k != "parts" && k != "//")
      Fail("",
           "unknown key \"" + k + "\" (expected tempo, beats, loop, volume, instruments, parts)");
  }
  // Seconds in a beat: at tempo 112 it is 0.536, so 16 beats last 8.571 s.
  const double beat = 60.0 / tempo;
  const double length = beats * beat;
  if (length > kMaxSeconds) Fail("beats", "the score is longer than 60 s");
  const std::map<std::string, Instrument> instruments = ReadInstruments(d["instruments"]);

  const Json& parts = d["parts"];
  if (!parts.is_array() || parts.empty()) Fail("parts", "expected a list of parts");
  if (parts.size() > kMaxParts) Fail("parts", "more than 32 parts");
  std::vector<Tone> notes;
  for (size_t p = 0; p < parts.size(); ++p) {
    const std::string place = "parts[" + std::to_string(p) + "]";
    const Json& part = parts[p];
    if (!part.is_object())
      Fail(place, std::string("expected an object, found ") + JsonKind::Of(part));
    // Points into the instruments map, which is not changed after it is read.
    const Instrument* ins = nullptr;
    double step = 1, from = 0, partVolume = 1;
    bool repeat = true;
    std::string text;
    bool hasNotes = false;
    for (auto it = part.begin(); it != part.end(); ++it) {
      const std::string& k = it.key();
      const std::string at = place + "." + k;
      if (k == "instrument") {
        if (!it->is_string()) Fail(at, std::string("expected a name, found ") + JsonKind::Of(*it));
        auto found = instruments.find(it->get<std::string>());
        if (found == instruments.end())
          Fail(at, "no instrument \"" + it->get<std::string>() + "\"");
        ins = &found->second;
      } else if (k == "step") {
        step = SoundSynth::Number(*it, at, 1.0 / 64, 64);
      } else if (k == "from") {
        from = SoundSynth::Number(*it, at, 0, beats);
      } else if (k == "volume") {
        partVolume = SoundSynth::Number(*it, at, 0, 1);
      } else if (k == "repeat") {
        if (!it->is_boolean())
          Fail(at, std::string("expected true or false, found ") + JsonKind::Of(*it));
        repeat = it->get<bool>();
      } else if (k == "notes") {
        if (!it->is_string())
          Fail(at, std::string("expected a string of notes, found ") + JsonKind::Of(*it));
        // Only stored here; the words are read after the loop, once the instrument that "x"
        // depends on is known.
        text = it->get<std::string>();
        hasNotes = true;
      } else {
        Fail(place,
             "unknown key \"" + k + "\" (expected instrument, step, from, volume, repeat, notes)");
      }
    }
    if (!ins) Fail(place, "missing \"instrument\"");
    if (!hasNotes) Fail(place, "missing \"notes\"");
    // Each token: a note, x, a hold or a rest.
    struct Hit {
      // Start and length are counted in steps from the start of the pattern, not in beats.
      double hz;
      int start, steps;
    };
    std::vector<Hit> hits;
    int index = 0;
    std::istringstream words(text);
    for (std::string w; words >> w;) {
      if (w == "|") continue;
      if (w == "-") {
        // A hold lengthens the last note only if that note reaches this step. In "C4 - . -" the
        // note gets 2 steps, and the final hold, coming after a rest, is just another silent step.
        if (!hits.empty() && hits.back().start + hits.back().steps == index) ++hits.back().steps;
        ++index;
        continue;
      }
      if (w != ".") {
        double hz = ins->tone.from;
        if (w == "x") {
          if (!ins->pitched && ins->tone.wave != SoundSynth::Wave::Noise)
            Fail(place + ".notes", "\"x\" needs the instrument's own \"pitch\"");
        } else if (!NoteOf(w, hz)) {
          Fail(place + ".notes", "\"" + w + "\" is not a note (C4, F#3, Bb2, x, - or .)");
        }
        hits.push_back({hz, index, 1});
      }
      ++index;
    }
    // A pattern without steps would have a period of 0, and the repeat loop below would never
    // advance.
    if (index == 0) Fail(place + ".notes", "no steps");
    const double period = index * step;
    // Eight steps of 0.5 make a period of 4, so in 16 beats base takes 0, 4, 8 and 12. The small
    // margin keeps rounding from starting one more pass right at the end.
    for (double base = from; base < beats - 1e-9; base += period) {
      for (const Hit& h : hits) {
        const double start = base + h.start * step;
        // Hits are in order of start, so the rest of the pass would be too late as well.
        if (start >= beats - 1e-9) break;
        Tone t = ins->tone;
        t.at = start * beat;
        // The note is held for its share of its steps, then released.
        const double held = std::max(0.005, h.steps * step * beat * ins->gate);
        // The envelope counts its release back from the tone's end, so adding it here makes the
        // release begin just as the hold ends: 0.482 s held plus 0.08 s gives 0.562 s.
        t.duration = held + t.release;
        // Both ends of a sweep move by the same factor, so its interval is kept: 200 to 100 Hz
        // played at 400 Hz becomes 400 to 200.
        const double ratio = h.hz / ins->tone.from;
        t.from *= ratio;
        t.to *= ratio;
        t.volume *= partVolume * volume;
        // A short note squeezes attack and decay in proportion so they end before the release.
        // With 0.06 and 0.04 s in a hold of 0.05, k is 0.5 and they become 0.03 and 0.02.
        if (t.attack + t.decay > held) {
          const double k = held / (t.attack + t.decay);
          t.attack *= k;
          t.decay *= k;
        }
        notes.push_back(t);
        if (notes.size() > kMaxNotes) Fail(place, "more than 4096 notes in the score");
      }
      if (!repeat) break;
    }
  }
  // The notes in score order, a share of one at a time.
  struct Making {
    std::vector<Tone> notes;
    double length;
    bool loop;
    size_t next = 0;
    std::unique_ptr<SoundSynth::ToneWriter> writer;  // of notes[next], once begun
  };
  // Shared because a std::function must be copyable and the writer inside is not; copies of the
  // returned function therefore advance the same progress.
  auto m = std::make_shared<Making>(Making{std::move(notes), length, loop, 0, nullptr});
  return [m](std::vector<float>& out) {
    // The budget runs across notes: one call may finish several short ones, while a long one stays
    // in writer for the next call. Seeds come from the note's position, so the split does not
    // alter the noise.
    for (size_t work = 0; work < kStepWork && m->next < m->notes.size();) {
      if (!m->writer)
        m->writer = std::make_unique<SoundSynth::ToneWriter>(
            m->notes[m->next], static_cast<uint32_t>(m->next + 1), 1.0, out);
      work += m->writer->Add(kStepWork - work);
      if (m->writer->Done()) {
        m->writer.reset();
        ++m->next;
      }
    }
    if (m->next < m->notes.size()) return false;
    const size_t period = static_cast<size_t>(std::llround(m->length * Sound::kSampleRate));
    if (out.size() < period) out.resize(period, 0.0f);
    // The modulo lets a tail longer than the whole loop wrap more than once: with a period of 100,
    // sample 250 lands on 50. The folding has to come before the cut to one period.
    if (m->loop) {
      // What rings past the end sounds again over the start, as it would on
      // the next time round.
      for (size_t i = period; i < out.size(); ++i) out[i % period] += out[i];
      out.resize(period);
    }
    return true;
  };
}

std::vector<float> MusicScore::Render(const Json& score) {
  Sound::Steps steps = Prepare(score);
  std::vector<float> out;
  while (!steps(out)) {
  }
  return out;
}

}  // namespace platform
