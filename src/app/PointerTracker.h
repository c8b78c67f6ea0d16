// The finger of the game from the window's pointer events: the mouse's left
// button, or one touch. The first contact (button or finger) owns the pointer
// until it lifts; a second finger, or the mouse while a finger is down (and
// the mouse events a browser or SDL makes up from touches), are ignored.
#pragma once

#include <cstdint>

#include "platform/services/Input.h"

namespace stilts::app {

class PointerTracker {
 public:
  // Positions are screen pixels of the drawing surface.
  void MouseDown(platform::Vec2 at);
  void MouseMove(platform::Vec2 at);
  void MouseUp(platform::Vec2 at);
  void FingerDown(int64_t finger, platform::Vec2 at);
  void FingerMove(int64_t finger, platform::Vec2 at);
  void FingerUp(int64_t finger, platform::Vec2 at);
  // The window lost the pointer (focus gone, touches cancelled): lift it.
  void Cancel();

  // This frame's pointer fields of in; then starts the next frame. A press
  // and release within one frame still reads as held in that frame.
  void EndFrame(platform::FrameInput& in);

  bool Held() const { return owner_ != Owner::None; }

 private:
  enum class Owner { None, Mouse, Finger };
  void Press(platform::Vec2 at);
  void Release(platform::Vec2 at);

  Owner owner_ = Owner::None;
  int64_t finger_ = 0;
  platform::Vec2 at_{};
  bool wentDown_ = false;
  bool wentUp_ = false;
};

}  // namespace stilts::app
