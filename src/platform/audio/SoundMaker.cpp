/*
 * Works through a queue of sounds, calling MakeStep on the first until it is made. Ask fills the
 * queue; a worker thread started by the first threaded Ask empties it in Run, or without one Pump
 * takes steps within a time budget. Finish makes whatever is left on the calling thread. The mutex
 * guards the queue but is not held while a sound is being stepped.
 */
#include "platform/audio/SoundMaker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "platform/audio/Sound.h"

#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
#define STILTS_SOUND_THREAD 1
#include <condition_variable>
#include <thread>
#endif

namespace platform {

namespace {

struct Maker {
  std::mutex mutex;
  std::vector<const Sound*> waiting;  // asked for, in order; the first is being made
#ifdef STILTS_SOUND_THREAD
  bool threaded = true;
  const Sound* busy = nullptr;  // the one the thread holds
  std::condition_variable wake, idle;
  std::atomic<bool> stop{false};
  std::thread thread;

  ~Maker() {
    {
      // Setting stop under the mutex keeps the worker from missing it between testing its
      // condition and going to sleep.
      std::lock_guard lock(mutex);
      stop.store(true);
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
  }

  void Run() {
    for (;;) {
      const Sound* s = nullptr;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return stop.load() || (threaded && !waiting.empty()); });
        if (stop.load()) return;
        // The sound stays in the queue while it is made, so Waiting still counts it and Ask still
        // finds it.
        s = busy = waiting.front();
      }
      // Step by step, so that leaving at the process's end waits one step at most.
      while (!s->MakeStep())
        if (stop.load()) return;
      std::lock_guard lock(mutex);
      // Removed by value, since Finish may already have dropped it.
      Drop(s);
      busy = nullptr;
      idle.notify_all();
    }
  }
  // Until the thread holds no sound: one made here may then be freed.
  void WaitIdle() {
    std::unique_lock lock(mutex);
    idle.wait(lock, [this] { return busy == nullptr || stop.load(); });
  }
#else
  bool threaded = false;
  void WaitIdle() {}
#endif

  // The caller must hold the mutex, which is not recursive.
  void Drop(const Sound* s) {
    waiting.erase(std::remove(waiting.begin(), waiting.end(), s), waiting.end());
  }
  void Done(const Sound* s) {
    std::lock_guard lock(mutex);
    Drop(s);
  }
  const Sound* First() {
    std::lock_guard lock(mutex);
    return waiting.empty() ? nullptr : waiting.front();
  }
};

Maker& TheMaker() {
  static Maker m;
  return m;
}

}  // namespace

void SoundMaker::Ask(const Sound& sound, bool next) {
  if (sound.Made()) return;
  Maker& m = TheMaker();
  std::lock_guard lock(m.mutex);
  auto at = std::find(m.waiting.begin(), m.waiting.end(), &sound);
  if (at != m.waiting.end() && !next) return;
  if (at != m.waiting.end()) m.waiting.erase(at);
  auto place = m.waiting.end();
  if (next) {
    place = m.waiting.begin();
#ifdef STILTS_SOUND_THREAD
    // With A being made and B waiting, asking for C next gives A, C, B.
    if (m.busy && place != m.waiting.end() && *place == m.busy) ++place;
#endif
  }
  m.waiting.insert(place, &sound);
#ifdef STILTS_SOUND_THREAD
  if (!m.threaded) return;
  if (!m.thread.joinable()) m.thread = std::thread([&m] { m.Run(); });
  m.wake.notify_one();
#endif
}

void SoundMaker::Pump(double seconds) {
  Maker& m = TheMaker();
  if (m.threaded) return;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (const Sound* s = m.First()) {
    if (s->MakeStep()) m.Done(s);
    if (std::chrono::steady_clock::now() >= until) return;
  }
}

void SoundMaker::Finish() {
  Maker& m = TheMaker();
  while (const Sound* s = m.First()) {
    // If the worker is on the same sound, the sound's own mutex lets the two take turns at its
    // steps.
    s->Samples();
    m.Done(s);
  }
  m.WaitIdle();
}

size_t SoundMaker::Waiting() {
  Maker& m = TheMaker();
  std::lock_guard lock(m.mutex);
  return m.waiting.size();
}

bool SoundMaker::Threaded() {
  return TheMaker().threaded;
}

void SoundMaker::SetThreaded(bool threaded) {
#ifdef STILTS_SOUND_THREAD
  Maker& m = TheMaker();
  {
    std::lock_guard lock(m.mutex);
    m.threaded = threaded;
  }
  m.wake.notify_all();
#else
  (void)threaded;
#endif
}

}  // namespace platform
