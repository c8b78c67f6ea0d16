/*
 * Window events change the state as they arrive, and EndFrame turns it into one frame's input. The
 * down and up marks collect until EndFrame clears them, while the owner and the position carry
 * over to the next frame.
 */
#include "app/PointerTracker.h"

namespace stilts::app {

using platform::FrameInput;
using platform::Vec2;

void PointerTracker::Press(Vec2 at) {
  at_ = at;
  wentDown_ = true;
}

void PointerTracker::Release(Vec2 at) {
  at_ = at;
  wentUp_ = true;
  owner_ = Owner::None;
}

void PointerTracker::MouseDown(Vec2 at) {
  if (owner_ != Owner::None) return;
  owner_ = Owner::Mouse;
  Press(at);
}

void PointerTracker::MouseMove(Vec2 at) {
  // The hovering mouse moves the pointer too, as on the desktop.
  if (owner_ == Owner::Finger) return;
  at_ = at;
}

void PointerTracker::MouseUp(Vec2 at) {
  if (owner_ == Owner::Mouse) Release(at);
}

void PointerTracker::FingerDown(int64_t finger, Vec2 at) {
  if (owner_ != Owner::None) return;
  owner_ = Owner::Finger;
  finger_ = finger;
  Press(at);
}

// The owner is checked as well as the id, since finger_ keeps its old value after a release.
void PointerTracker::FingerMove(int64_t finger, Vec2 at) {
  if (owner_ == Owner::Finger && finger == finger_) at_ = at;
}

void PointerTracker::FingerUp(int64_t finger, Vec2 at) {
  if (owner_ == Owner::Finger && finger == finger_) Release(at);
}

void PointerTracker::Cancel() {
  // Lifts at the last known position, because a cancel brings none of its own.
  if (owner_ != Owner::None) Release(at_);
}

void PointerTracker::EndFrame(FrameInput& in) {
  in.pointer = at_;
  in.pointerDown = wentDown_;
  in.pointerUp = wentUp_;
  in.pointerHeld = owner_ != Owner::None || wentDown_;
  wentDown_ = wentUp_ = false;
}

}  // namespace stilts::app
