// Routines: functions that resume over frames (C++ coroutines). A component
// starts one with StartRoutine; it runs at once up to its first wait.
//
//   platform::Routine Blink() {
//     co_await platform::WaitForFixedUpdate{};
//     co_await platform::WaitForSeconds{3.0f};
//   }
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
// The browser build's libc++ keeps the coroutine types in std::experimental;
// the compiler accepts them there under the standard names.
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
#include <cstdint>
#include <exception>

namespace platform {

enum class RoutineWait { None, NextFrame, FixedUpdate, Seconds };

struct RoutineId {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool operator==(const RoutineId&) const = default;
  explicit operator bool() const { return index != 0; }
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait = RoutineWait::None;
    double resumeAt = 0;  // scaled game time, for Seconds
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = o.handle_;
      o.handle_ = {};
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  Handle Release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }

 private:
  Handle handle_{};
};

// Resumes after the next fixed step has been processed (its physics and contacts included).
struct WaitForFixedUpdate {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = RoutineWait::FixedUpdate;
  }
  void await_resume() const noexcept {}
};

// Resumes after the per-frame updates of the next frame.
struct WaitForNextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = RoutineWait::NextFrame;
  }
  void await_resume() const noexcept {}
};

// Resumes once the given seconds of scaled game time have passed.
struct WaitForSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

}  // namespace platform
