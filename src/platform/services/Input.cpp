/*
 * Holds one frame's input in a shared state that the getters read and Set replaces whole, so a
 * press or release shows until the next Set.
 */
#include "platform/services/Input.h"

namespace platform {

namespace {
struct InputState {
  FrameInput in;
  bool overUI = false;
  float screenWidth = 540;
  float dragReference = 0;  // 0: whole distance in screen pixels
};
InputState& State() {
  static InputState s;
  return s;
}
}  // namespace

bool Input::GetMouseButtonDown(int b) {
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
  return State().in.keyDown[static_cast<size_t>(k)];
}
bool Input::GetKey(Key k) {
  return State().in.keyHeld[static_cast<size_t>(k)];
}
bool Input::IsPointerOverUI() {
  return State().overUI;
}

float Input::DragAmount(Vec2 from, Vec2 to) {
  const InputState& s = State();
  const float dx = to.x - from.x;
  // With a reference of 540 on a screen 1080 wide, 100 pixels across count as 50; vertical travel
  // is ignored.
  if (s.dragReference > 0 && s.screenWidth > 0) return dx * s.dragReference / s.screenWidth;
  // A purely vertical drag has no sign to take, so it counts as 0; from (0,0) to (-3,4) gives -5.
  if (dx == 0) return 0;
  const float d = Vec2::Distance(to, from);
  return dx > 0 ? d : -d;
}

void Input::SetDragReference(float width) {
  State().dragReference = width;
}

void Input::SetScreenWidth(float width) {
  State().screenWidth = width;
}

void Input::Set(const FrameInput& in, bool overUI) {
  State().in = in;
  State().overUI = overUI;
}
// The reference is to the shared state, so the next Set changes what it shows.
const FrameInput& Input::Current() {
  return State().in;
}

}  // namespace platform
