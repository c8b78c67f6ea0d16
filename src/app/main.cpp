// stilts: the program. A window by default; --headless runs the same frames
// on a virtual clock and prints the result line. See --help.
#include <SDL.h>

#include <cstdlib>
#include <iostream>
#include <optional>

#include "app/AutoplayBot.h"
#include "app/GameSession.h"
#include "app/HeadlessRunner.h"
#include "app/InputScript.h"
#include "app/Options.h"
#include "app/gfx/AudioDevice.h"
#include "app/gfx/Renderer.h"
#include "app/gfx/Window.h"
#include "platform/services/Log.h"
#include "sims/AdDisplay.h"

using namespace stilts::app;

namespace {

int Headless(const Options& o) {
  if (o.screenshot.empty()) return HeadlessRunner::Run(o, std::cout, std::cerr);
  // The picture still needs an OpenGL context: a hidden window of the offscreen driver.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  std::optional<Window> window;
  std::optional<Renderer> renderer;
  try {
    window.emplace(GameSession::kScreenWidth, GameSession::kScreenHeight, true, "stilts");
    renderer.emplace();
  } catch (const std::exception& e) {
    std::cerr << "stilts: " << e.what() << std::endl;
    return 1;
  }
  bool saved = false;
  std::string why;
  int rc = HeadlessRunner::Run(o, std::cout, std::cerr, [&](GameSession& s) {
    if (s.Frames() != o.atFrame) return;
    renderer->Draw(window->Width(), window->Height());
    saved = renderer->SavePng(o.screenshot, window->Width(), window->Height(), why);
  });
  if (rc == 0 && !saved) {
    std::cerr << "stilts: no screenshot written: "
              << (why.empty() ? "the run ended before frame " + std::to_string(o.atFrame) : why)
              << std::endl;
    return 1;
  }
  return rc;
}

int Windowed(const Options& o) {
  std::optional<Window> window;
  std::optional<Renderer> renderer;
  try {
    window.emplace(GameSession::kScreenWidth, GameSession::kScreenHeight, false, "stilts");
    renderer.emplace();
  } catch (const std::exception& e) {
    std::cerr << "stilts: " << e.what() << std::endl;
    return 1;
  }
  std::optional<GameSession> session;
  std::optional<InputScript> script;
  try {
    if (!o.inputFile.empty()) script = InputScript::Load(o.inputFile);
    session.emplace(o);
  } catch (const std::exception& e) {
    std::cerr << "stilts: " << e.what() << std::endl;
    return 1;
  }
  AudioDevice audio;
  AutoplayBot bot;
  Uint64 last = SDL_GetPerformanceCounter();
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  platform::FrameInput in;
  bool adPressed = false;
  while (true) {
    if (!window->Poll(in)) break;
    session->Rt().SetScreenSize(window->Width(), window->Height());
    // The ad on screen takes the pointer: its close button ends it.
    if (platform::AdDisplay::Current()) {
      if (in.pointerDown) adPressed = renderer->AdCloseHit(in.pointer.x, in.pointer.y);
      if (in.pointerUp && adPressed && renderer->AdCloseHit(in.pointer.x, in.pointer.y))
        platform::AdDisplay::Close();
      if (in.pointerUp) adPressed = false;
      platform::Vec2 at = in.pointer;
      in = platform::FrameInput{};
      in.pointer = at;
    }
    int64_t frame = session->Frames() + 1;
    if (script && script->Has(frame))
      in = script->At(frame);
    else if (o.autoplay)
      in = bot.Next(session->Rt());
    Uint64 now = SDL_GetPerformanceCounter();
    float dt = static_cast<float>(static_cast<double>(now - last) / freq);
    last = now;
    session->Frame(in, dt);
    renderer->Draw(window->Width(), window->Height());
    if (!o.screenshot.empty() && session->Frames() == o.atFrame) {
      std::string why;
      if (!renderer->SavePng(o.screenshot, window->Width(), window->Height(), why))
        std::cerr << "stilts: " << why << std::endl;
    }
    window->Swap();
    if (o.frames && session->Frames() >= *o.frames) break;
  }
  std::cout << session->Result().Line() << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  int rc = Options::Parse(argc, argv, o, std::cout, std::cerr);
  if (rc >= 0) return rc;
  return o.headless ? Headless(o) : Windowed(o);
}
