/*
 * Holds a copy of one frame's input, which the getters read until Set replaces it. The down and up
 * flags do not clear themselves, so Set must run every frame.
 */
#include "platform/services/Input.h"

namespace platform {

namespace {
struct InputState {
  FrameInput in;
  bool overUI = false;
};
InputState& State() {
  static InputState s;
  return s;
}
}  // namespace

bool Input::GetMouseButtonDown(int b) {
  // Only button 0 is tracked; other numbers give false.
  return b == 0 && State().in.pointerDown;
}
bool Input::GetMouseButton(int b) {
  return b == 0 && State().in.pointerHeld;
}
bool Input::GetMouseButtonUp(int b) {
  return b == 0 && State().in.pointerUp;
}
Vec2 Input::MousePosition() {
  return State().in.pointer;
}
Vec2 Input::MouseScrollDelta() {
  return State().in.wheel;
}
bool Input::GetKeyDown(Key k) {
  // The key is the array index, so Key::Count must not be passed.
  return State().in.keyDown[static_cast<size_t>(k)];
}
bool Input::GetKey(Key k) {
  return State().in.keyHeld[static_cast<size_t>(k)];
}
bool Input::IsPointerOverUI() {
  return State().overUI;
}

void Input::Set(const FrameInput& in, bool overUI) {
  State().in = in;
  State().overUI = overUI;
}
const FrameInput& Input::Current() {
  return State().in;
}

}  // namespace platform
