// The SDL2 window with its OpenGL context (3.3 core on the desktop, ES 3 in
// the browser), and the mouse, touches and keys read into the game's frame
// input (the mouse or one finger is the finger).
#pragma once

#include <string>

#include "app/PointerTracker.h"
#include "platform/services/Input.h"

struct SDL_Window;

namespace stilts::app {

class Window {
 public:
  // Throws std::runtime_error when no window or context can be made.
  Window(int width, int height, bool hidden, const std::string& title);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Reads this frame's events into in; false once the window is closed.
  bool Poll(platform::FrameInput& in);
  void Swap();
  // The display's refresh in Hz, 0 when it does not say.
  int RefreshRate() const;
  int Width() const { return drawW_; }
  int Height() const { return drawH_; }
  void UpdateSize();

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  int drawW_ = 0, drawH_ = 0;
  PointerTracker pointer_;
};

}  // namespace stilts::app
