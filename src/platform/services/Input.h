// Pointer and keyboard input of one frame. The front end or an input script
// fills a FrameInput before each frame; components read it through Input.
#pragma once

#include <array>

#include "platform/math/Math.h"

namespace platform {

enum class Key { A, Q, W, S, D, Space, Escape, Count };

struct FrameInput {
  bool pointerDown = false;  // primary button went down this frame
  bool pointerHeld = false;  // primary button is down (also in the frame it went down)
  bool pointerUp = false;    // primary button went up this frame
  Vec2 pointer{};            // screen pixels, origin top-left, y down
  Vec2 wheel{};              // scroll delta of this frame
  std::array<bool, static_cast<size_t>(Key::Count)> keyDown{};
  std::array<bool, static_cast<size_t>(Key::Count)> keyHeld{};
};

class Input {
 public:
  static bool GetMouseButtonDown(int button = 0);
  static bool GetMouseButton(int button = 0);
  static bool GetMouseButtonUp(int button = 0);
  static Vec2 MousePosition();
  static Vec2 MouseScrollDelta();
  static bool GetKeyDown(Key k);
  static bool GetKey(Key k);
  // Whether the pointer is over an on-screen control (decided when the frame's input is set).
  static bool IsPointerOverUI();

  // The pointer's travel from one point to another as a drag counts it,
  // signed by its horizontal direction. By default the whole distance in screen
  // pixels (the desktop window's feel); with a reference width set, the
  // horizontal travel only, in pixels of a screen that wide, so a finger moves
  // as far on every density and width (the page sets 540).
  static float DragAmount(Vec2 from, Vec2 to);
  static void SetDragReference(float width);

  // --- driven by the runtime
  static void Set(const FrameInput& in, bool pointerOverUI);
  static void SetScreenWidth(float width);
  static const FrameInput& Current();
};

}  // namespace platform
