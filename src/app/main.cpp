// stilts-window: the whole program, window front end included. A window by
// default; --headless runs the same frames on a virtual clock and prints the
// result line (with --screenshot, through a hidden window). See --help. The
// stilts program starts headless runs itself and this one for the rest. In the
// browser the window is the page's canvas and the options come from its address.
#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cstdlib>
#include <iostream>
#include <optional>

#include "app/AutoplayBot.h"
#include "app/BackAction.h"
#include "app/FramePacer.h"
#include "app/GameSession.h"
#include "app/HeadlessRunner.h"
#include "app/InputScript.h"
#include "app/Options.h"
#include "app/QueryOptions.h"
#include "app/gfx/AudioDevice.h"
#include "app/gfx/BrowserVibrator.h"
#include "app/gfx/Renderer.h"
#include "app/gfx/Window.h"
#include "platform/services/FolderLock.h"
#include "platform/services/Device.h"
#include "platform/services/Log.h"
#include "platform/services/OutputFile.h"
#include "platform/services/Store.h"
#include "sims/AdDisplay.h"

using namespace stilts::app;

namespace {

#ifdef __EMSCRIPTEN__
// Where web/storage.js mounts the browser's persistent storage.
constexpr const char* kBrowserDataDir = "/stilts-data";
#endif

int Headless(const Options& o) {
  if (o.screenshot.empty()) return HeadlessRunner::Run(o, std::cout, std::cerr);
  // A target that cannot take the picture stops the run before it starts.
  if (std::string problem = platform::OutputFile::Probe(o.screenshot); !problem.empty()) {
    std::cerr << "stilts: no screenshot written: " << problem << std::endl;
    return 1;
  }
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

// One run in a window: set up once, then one call of Step per frame, from
// the desktop's loop or the browser's.
class WindowedRun {
 public:
  explicit WindowedRun(const Options& o) : o_(o) {}

  // False (with the reason on stderr) when the window or the game cannot start.
  bool Start() {
    if (!o_.screenshot.empty()) {
      if (std::string problem = platform::OutputFile::Probe(o_.screenshot); !problem.empty()) {
        std::cerr << "stilts: no screenshot written: " << problem << std::endl;
        return false;
      }
    }
    try {
      window_.emplace(GameSession::kScreenWidth, GameSession::kScreenHeight, false, "stilts");
      renderer_.emplace();
    } catch (const std::exception& e) {
      std::cerr << "stilts: " << e.what() << std::endl;
      return false;
    }
    try {
      if (!o_.inputFile.empty()) script_ = InputScript::Load(o_.inputFile);
      session_.emplace(o_);
      platform::Device::SetVibrator(BrowserVibrator());
    } catch (const std::exception& e) {
      std::cerr << "stilts: " << e.what() << std::endl;
      return false;
    }
    audio_.emplace();
    last_ = SDL_GetPerformanceCounter();
    return true;
  }

  // Whether an output the run was asked for could not be written.
  bool Failed() const { return failed_; }

  int RefreshRate() const { return window_ ? window_->RefreshRate() : 0; }

  // One frame; false once the run is over (window closed, --frames reached).
  bool Step() {
    platform::FrameInput in;
    if (!window_->Poll(in)) return Finish();
    // Back closes what is open first; on the bare game screen it ends the run.
    if (in.keyDown[static_cast<size_t>(platform::Key::Escape)] &&
        BackAction::Apply(session_->Rt()) == BackAction::Result::Quit)
      return Finish();
    session_->Rt().SetScreenSize(window_->Width(), window_->Height());
    // The ad on screen takes the pointer: its close button ends it.
    if (platform::AdDisplay::Current()) {
      if (in.pointerDown) adPressed_ = renderer_->AdCloseHit(in.pointer.x, in.pointer.y);
      if (in.pointerUp && adPressed_ && renderer_->AdCloseHit(in.pointer.x, in.pointer.y))
        platform::AdDisplay::Close();
      if (in.pointerUp) adPressed_ = false;
      platform::Vec2 at = in.pointer;
      in = platform::FrameInput{};
      in.pointer = at;
    }
    int64_t frame = session_->Frames() + 1;
    if (script_ && script_->Has(frame))
      in = script_->At(frame);
    else if (o_.autoplay)
      in = bot_.Next(session_->Rt());
    Uint64 now = SDL_GetPerformanceCounter();
    float dt = static_cast<float>(static_cast<double>(now - last_) /
                                  static_cast<double>(SDL_GetPerformanceFrequency()));
    last_ = now;
    session_->Frame(in, dt);
    // Each attempt's result as it is left, so a long session reports them all.
    for (; printed_ < session_->Played().size(); ++printed_)
      std::cout << session_->Played()[printed_].Line() << std::endl;
    renderer_->Draw(window_->Width(), window_->Height());
    if (!o_.screenshot.empty() && session_->Frames() == o_.atFrame) {
      std::string why;
      if (!renderer_->SavePng(o_.screenshot, window_->Width(), window_->Height(), why)) {
        std::cerr << "stilts: no screenshot written: " << why << std::endl;
        failed_ = true;
      }
    }
    window_->Swap();
#ifdef __EMSCRIPTEN__
    // When the page showed its first picture (read by the browser test).
    if (session_->Frames() == 1) EM_ASM(Module.stiltsFirstFrameAt = performance.now());
#endif
    if (o_.frames && session_->Frames() >= *o_.frames) return Finish();
    return true;
  }

 private:
  // The attempt under way when the run stops, once its progress is on disk.
  bool Finish() {
    platform::Store::Flush();
    std::cout << session_->Result().Line() << std::endl;
    return false;
  }

  Options o_;
  std::optional<Window> window_;
  std::optional<Renderer> renderer_;
  std::optional<GameSession> session_;
  std::optional<InputScript> script_;
  std::optional<AudioDevice> audio_;
  AutoplayBot bot_;
  Uint64 last_ = 0;
  bool adPressed_ = false;
  bool failed_ = false;
  size_t printed_ = 0;
};

#ifdef __EMSCRIPTEN__
// The browser calls the frame; the run lives on after main returns.
void BrowserFrame(void* run) {
  if (!static_cast<WindowedRun*>(run)->Step()) emscripten_cancel_main_loop();
}
#endif

int Windowed(const Options& o) {
#ifdef __EMSCRIPTEN__
  auto* run = new WindowedRun(o);
  if (!run->Start()) return 1;
  // Not simulating an endless loop: main returns and the runtime stays up.
  emscripten_set_main_loop_arg(BrowserFrame, run, 0, 0);
  return 0;
#else
  WindowedRun run(o);
  if (!run.Start()) return 1;
  // Vsync may be off or ignored (software GL): sleep out the rest of each frame.
  FramePacer pacer(run.RefreshRate());
  while (run.Step()) pacer.Pace();
  return run.Failed() ? 1 : 0;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
#ifdef __EMSCRIPTEN__
  // The page's address query carries the options; the store lives in the
  // browser's storage, mounted by the page (web/storage.js).
  (void)argc;
  (void)argv;
  int rc = Options::Parse(QueryOptions::Arguments(emscripten_run_script_string("location.search")),
                          o, std::cout, std::cerr);
  if (rc >= 0) return rc;
  if (o.dataDir.empty()) o.dataDir = kBrowserDataDir;
  platform::Store::SetWrittenHook([] { EM_ASM(Module.stiltsPersist()); });
#else
  int rc = Options::Parse(argc, argv, o, std::cout, std::cerr);
  if (rc >= 0) return rc;
  // One game at a time on one player's progress, for as long as this one runs.
  platform::FolderLock lock;
  std::string why;
  if (lock.Take(GameSession::DataDirectory(o), why) == platform::FolderLock::Outcome::Busy) {
    std::cerr << "stilts: " << why << std::endl;
    return 1;
  }
  platform::Store::SaveInBackground(true);
#endif
  return o.headless ? Headless(o) : Windowed(o);
}
