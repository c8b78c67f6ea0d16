/*
 * Opens an SDL window with a current OpenGL context and turns SDL's events into one FrameInput per
 * frame. Poll drains the event queue, converts positions to drawable pixels and feeds them to
 * pointer_, which adds its part to the input at the end. The drawable size is refreshed by the
 * constructor and by each Poll that gets past the lost-window check, and serves both drawing and
 * pointer scaling. On the desktop, an X error sets a process-wide flag that makes Poll end the run
 * and the destructor leave SDL alone.
 */
#include "app/gfx/Window.h"

#include <SDL.h>
#ifndef __EMSCRIPTEN__
#include <SDL_syswm.h>
#endif

#include <algorithm>
#include <stdexcept>

namespace stilts::app {

namespace {
#ifndef __EMSCRIPTEN__
// Set when the X server reports an error on our window, as when another
// client has destroyed it: the loop then ends the run cleanly instead of
// Xlib's default handler ending the process without a result line.
bool g_windowLost = false;
using XErrorHandler = int (*)(void* display, void* event);
using XSetErrorHandlerFn = XErrorHandler (*)(XErrorHandler);
// The event is not examined, so whichever X error arrives sets the flag. Returning lets Xlib carry
// on, and Poll picks the flag up on its next call.
int OnXError(void*, void*) {
  g_windowLost = true;
  return 0;
}
// Xlib is reached through SDL's loader, so the program needs no X11 link of its own.
void CatchXErrors(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL reads this version to know the layout of the struct, so it must be filled in before the
  // query.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  void* lib = SDL_LoadObject("libX11.so.6");
  if (!lib) return;
  if (auto set = reinterpret_cast<XSetErrorHandlerFn>(SDL_LoadFunction(lib, "XSetErrorHandler")))
    set(OnXError);
}
#endif
}  // namespace

using platform::FrameInput;
using platform::Key;

// The destructor does not run when a constructor throws, so each later failure takes down what the
// earlier steps made.
Window::Window(int width, int height, bool hidden, const std::string& title) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0)
    throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError() +
                             " (use --headless, or SDL_VIDEODRIVER=offscreen)");
#ifdef __EMSCRIPTEN__
  // OpenGL ES 3 is WebGL 2. The page sizes the canvas (letterboxed in the
  // viewport); SDL follows it, at the screen's pixel density.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  (void)hidden;
#else
  // SDL applies these attributes when it creates the window and context, so they must be set
  // first.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  if (!hidden) {
    // Keep the portrait window inside the screen.
    SDL_Rect usable;
    // Both sides shrink by the same factor, keeping the shape: a 600 x 1200 window with 1000
    // usable rows gets s = 0.75 and becomes 450 x 900. Hidden windows skip this, so the screen
    // does not alter a screenshot's size.
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 100 &&
        height > usable.h * 9 / 10) {
      float s = static_cast<float>(usable.h) * 0.9f / static_cast<float>(height);
      width = static_cast<int>(static_cast<float>(width) * s);
      height = static_cast<int>(static_cast<float>(height) * s);
    }
  }
  Uint32 flags = SDL_WINDOW_OPENGL | (hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE);
#endif
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                             height, flags);
  if (!window_) {
    // Copied before the cleanup, since the text lives in SDL's own storage and later SDL calls may
    // change it.
    std::string why = SDL_GetError();
    SDL_Quit();
    throw std::runtime_error("cannot open a window: " + why);
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    std::string why = SDL_GetError();
    SDL_DestroyWindow(window_);
    SDL_Quit();
    throw std::runtime_error("cannot make an OpenGL context: " + why);
  }
  SDL_GL_MakeCurrent(window_, context_);
#ifndef __EMSCRIPTEN__
  CatchXErrors(window_);
#endif
#ifndef __EMSCRIPTEN__
  // The browser paces frames itself.
  SDL_GL_SetSwapInterval(hidden ? 0 : 1);
#endif
  // Makes Width and Height valid before any Poll; the headless screenshot path draws without ever
  // polling.
  UpdateSize();
}

Window::~Window() {
#ifndef __EMSCRIPTEN__
  // A window destroyed from outside cannot be taken down again: the process is ending anyway.
  if (g_windowLost) return;
#endif
  // The context goes before its window, and whatever holds OpenGL objects must be gone before
  // both.
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

void Window::UpdateSize() {
  SDL_GL_GetDrawableSize(window_, &drawW_, &drawH_);
  // Falls back to the window's size when the drawable size is not positive.
  if (drawW_ <= 0 || drawH_ <= 0) SDL_GetWindowSize(window_, &drawW_, &drawH_);
}

// The input starts empty on each call, so presses and wheel steps last one frame; what must
// outlive a frame is kept in pointer_.
bool Window::Poll(FrameInput& in) {
  in = FrameInput{};
#ifndef __EMSCRIPTEN__
  if (g_windowLost) return false;
#endif
  int winW = 1, winH = 1;
  SDL_GetWindowSize(window_, &winW, &winH);
  UpdateSize();
  // Mouse events come in window units, which differ from pixels on a dense screen: with a window
  // 400 wide drawn at 800 pixels, x = 100 becomes 200.
  float sx = static_cast<float>(drawW_) / static_cast<float>(std::max(winW, 1));
  float sy = static_cast<float>(drawH_) / static_cast<float>(std::max(winH, 1));
  bool open = true;
  // Leaves out untouched when it returns false, so the caller may read the key only on true.
  auto keyOf = [](SDL_Keycode k, Key& out) {
    switch (k) {
      case SDLK_a:
        out = Key::A;
        return true;
      case SDLK_q:
        out = Key::Q;
        return true;
      case SDLK_w:
        out = Key::W;
        return true;
      case SDLK_s:
        out = Key::S;
        return true;
      case SDLK_d:
        out = Key::D;
        return true;
      case SDLK_SPACE:
        out = Key::Space;
        return true;
      case SDLK_ESCAPE:
      case SDLK_AC_BACK:  // a phone's Back
        out = Key::Escape;
        return true;
      default:
        return false;
    }
  };
  auto at = [&](float x, float y) { return platform::Vec2{x * sx, y * sy}; };
  // Touch positions are fractions of the window.
  auto touchAt = [&](float x, float y) {
    return platform::Vec2{x * static_cast<float>(drawW_), y * static_cast<float>(drawH_)};
  };
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        // The loop goes on, so events queued behind the quit are still handled before Poll returns
        // false.
        open = false;
        break;
      case SDL_MOUSEMOTION:
        // SDL also reports each touch as mouse events; the finger events below carry them.
        if (e.motion.which != SDL_TOUCH_MOUSEID)
          pointer_.MouseMove(at(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
          pointer_.MouseDown(at(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
          pointer_.MouseUp(at(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        break;
      case SDL_FINGERDOWN:
        // The finger id goes along with each touch event, so the tracker can tell several fingers
        // apart.
        pointer_.FingerDown(e.tfinger.fingerId, touchAt(e.tfinger.x, e.tfinger.y));
        break;
      case SDL_FINGERMOTION:
        pointer_.FingerMove(e.tfinger.fingerId, touchAt(e.tfinger.x, e.tfinger.y));
        break;
      case SDL_FINGERUP:
        pointer_.FingerUp(e.tfinger.fingerId, touchAt(e.tfinger.x, e.tfinger.y));
        break;
      case SDL_WINDOWEVENT:
        // The release may go to another window once focus is lost, which would leave the pointer
        // held down.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) pointer_.Cancel();
        break;
      case SDL_MOUSEWHEEL:
        // Several wheel events can arrive in one frame, so they add up.
        in.wheel =
            in.wheel + platform::Vec2{static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)};
        break;
      case SDL_KEYDOWN:
        // Auto-repeat is dropped: a key kept down counts as one press.
        if (!e.key.repeat) {
          Key k;
          if (keyOf(e.key.keysym.sym, k)) in.keyDown[static_cast<size_t>(k)] = true;
        }
        break;
      default:
        break;
    }
  }
  // SDL updates this array while events are pumped, so it is read after the loop. Escape is
  // missing from the table below and is reported only as a press.
  const Uint8* keys = SDL_GetKeyboardState(nullptr);
  const std::pair<SDL_Scancode, Key> held[] = {
      {SDL_SCANCODE_A, Key::A}, {SDL_SCANCODE_Q, Key::Q}, {SDL_SCANCODE_W, Key::W},
      {SDL_SCANCODE_S, Key::S}, {SDL_SCANCODE_D, Key::D}, {SDL_SCANCODE_SPACE, Key::Space}};
  for (const auto& [sc, k] : held)
    if (keys[sc]) in.keyHeld[static_cast<size_t>(k)] = true;
  // Must follow the loop, once the tracker has seen all of this frame's pointer events.
  pointer_.EndFrame(in);
  return open;
}

// Asks about the display the window is on now. A failed lookup also gives 0, so callers need a
// fallback.
int Window::RefreshRate() const {
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
  return mode.refresh_rate;
}

// The back buffer's content is undefined after this, so a screenshot must be read first. With a
// swap interval of 1 the call may wait for the display.
void Window::Swap() {
  SDL_GL_SwapWindow(window_);
}

}  // namespace stilts::app
