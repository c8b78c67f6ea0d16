// Makes long sounds (the music scores) while the game goes on, so that no
// frame waits for them: on a thread of its own where the build has threads,
// else a few steps at the end of each frame (Pump). Sounds are made in the
// order they were asked for. What plays a sound not made yet waits for it
// without waiting on it: the mixer starts such music once it is made.
//
// A sound asked for must live until it is made (the library's sounds live for
// the whole process).
#pragma once

#include <cstddef>

namespace platform {

class Sound;

class SoundMaker {
 public:
  // Work a frame's Pump does at most, in seconds (at least one step).
  static constexpr double kPumpSeconds = 0.003;

  // Game thread. Nothing for a sound already made or already asked for;
  // next puts it before the others waiting (the piece about to be heard),
  // after the one a thread is making.
  static void Ask(const Sound& sound, bool next = false);
  // Game thread, once a frame: without a thread of its own, steps of making
  // for up to seconds; with one, nothing.
  static void Pump(double seconds = kPumpSeconds);
  // Game thread: every sound asked for is made when it returns (the rest made
  // here, beside the thread). A run that must sound the same every time (a
  // recording) calls it before each mix.
  static void Finish();
  // Sounds asked for and not made yet.
  static size_t Waiting();

  // Whether sounds are made on a thread of their own (the default where the
  // build has threads); off, only Pump and Finish make them, as in a browser
  // without threads. Only while nothing is waiting.
  static bool Threaded();
  static void SetThreaded(bool threaded);
};

}  // namespace platform
