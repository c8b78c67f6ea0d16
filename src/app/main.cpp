// stilts-window: the whole program, window front end included. A window by
// default; --headless runs the same frames on a virtual clock and prints the
// result line (with --screenshot, through a hidden window). See --help. The
// stilts program starts headless runs itself and this one for the rest. In the
// browser the window is the page's canvas and the options come from its address.
#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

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
#include "platform/audio/Audio.h"
#include "platform/audio/SoundMaker.h"
#include "platform/core/Node.h"
#include "platform/services/Device.h"
#include "platform/services/FolderLock.h"
#include "platform/services/Input.h"
#include "platform/services/Log.h"
#include "platform/services/OutputFile.h"
#include "platform/services/Store.h"
#include "platform/widgets/Widget.h"
#include "sims/AdDisplay.h"

using namespace stilts::app;

namespace {

#ifdef __EMSCRIPTEN__
// Where web/storage.js mounts the browser's persistent storage.
constexpr const char* kBrowserDataDir = "/stilts-data";
constexpr bool kInPage = true;
#else
constexpr bool kInPage = false;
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
      failure_ = "graphics";
      failureDetail_ = e.what();
      return false;
    }
    try {
      if (!o_.inputFile.empty()) script_ = InputScript::Load(o_.inputFile);
      session_.emplace(o_);
      platform::Device::SetVibrator(BrowserVibrator());
    } catch (const std::exception& e) {
      std::cerr << "stilts: " << e.what() << std::endl;
      failure_ = "content";
      failureDetail_ = e.what();
      return false;
    }
    audio_.emplace();
    last_ = SDL_GetPerformanceCounter();
    return true;
  }

  // Whether an output the run was asked for could not be written.
  bool Failed() const { return failed_; }

  int RefreshRate() const { return window_ ? window_->RefreshRate() : 0; }
  // The page hidden, or an ad of the page's own on top.
  void SetPaused(bool paused) {
    paused_ = paused;
    if (audio_) audio_->SetPaused(paused);
    if (!paused) last_ = SDL_GetPerformanceCounter();
  }
  // Why Start failed: "graphics" (no window or context) or "content".
  const std::string& Failure() const { return failure_; }
  const std::string& FailureDetail() const { return failureDetail_; }

  // One frame; false once the run is over (window closed, --frames reached).
  bool Step() {
    const Uint64 began = SDL_GetPerformanceCounter();
    platform::FrameInput in;
    if (!window_->Poll(in)) return Finish();
    if (paused_) {
      // Nothing moves and no touch counts until the page resumes; time spent
      // paused is not game time.
      last_ = SDL_GetPerformanceCounter();
      renderer_->Draw(window_->Width(), window_->Height());
      window_->Swap();
      return true;
    }
    // Back closes what is open first; on the bare game screen it ends the run.
    // A page cannot be quit: there Back only closes.
    if (in.keyDown[static_cast<size_t>(platform::Key::Escape)] &&
        BackAction::Apply(session_->Rt()) == BackAction::Result::Quit && !kInPage)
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
    // When the page showed its first picture, the frame and the level (read by
    // the browser test).
    if (session_->Frames() == 1) EM_ASM(Module.stiltsFirstFrameAt = performance.now());
    EM_ASM(
        {
          Module.stiltsFrame = $0;
          Module.stiltsLevel = $1;
        },
        static_cast<double>(session_->Frames()), session_->Result().level);
#endif
    if (o_.frames && session_->Frames() >= *o_.frames) return Finish();
    // Without a thread for it, the music is made in what is left of the first
    // ten milliseconds of the frame, three at least.
    const double spent = static_cast<double>(SDL_GetPerformanceCounter() - began) /
                         static_cast<double>(SDL_GetPerformanceFrequency());
    platform::SoundMaker::Pump(std::max(kMakeAtLeast, kMakeUntil - spent));
    return true;
  }

 private:
  // The attempt under way when the run stops, once its progress is on disk.
  bool Finish() {
    platform::Store::Flush();
    std::cout << session_->Result().Line() << std::endl;
    return false;
  }

  static constexpr double kMakeUntil = 0.010, kMakeAtLeast = 0.003;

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
  bool paused_ = false;
  size_t printed_ = 0;
  std::string failure_, failureDetail_;
};

#ifdef __EMSCRIPTEN__
WindowedRun* g_pageRun = nullptr;
bool g_pagePaused = false;  // the page may pause before the run has started

// Tells the page the game cannot go on: it shows why, in the player's language.
void PageFailed(const std::string& kind, const std::string& detail) {
  EM_ASM({ Module.stiltsFailed(UTF8ToString($0), UTF8ToString($1)); }, kind.c_str(),
         detail.c_str());
}

// The browser calls the frame; the run lives on after main returns.
void BrowserFrame(void* run) {
  bool more = false;
  try {
    more = static_cast<WindowedRun*>(run)->Step();
  } catch (const std::exception& e) {
    std::cerr << "stilts: the game stopped: " << e.what() << std::endl;
    emscripten_cancel_main_loop();
    PageFailed("stopped", e.what());
    return;
  }
  if (!more) {
    emscripten_cancel_main_loop();
    PageFailed("stopped", "the run ended");
  }
}
#endif

int Windowed(const Options& o) {
#ifdef __EMSCRIPTEN__
  auto* run = new WindowedRun(o);
  if (!run->Start()) {
    PageFailed(run->Failure(), run->FailureDetail());
    return 1;
  }
  g_pageRun = run;
  run->SetPaused(g_pagePaused);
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

#ifdef __EMSCRIPTEN__
// Called by the page (web/index.html): paused while it is hidden or an ad of
// its own is on top, resumed on the player's tap.
extern "C" EMSCRIPTEN_KEEPALIVE void stilts_set_paused(int paused) {
  g_pagePaused = paused != 0;
  if (g_pageRun) g_pageRun->SetPaused(g_pagePaused);
}

// Voices the page's mixer is playing (music and effects alike): the browser
// test listens for them.
extern "C" EMSCRIPTEN_KEEPALIVE int stilts_audio_voices() {
  return static_cast<int>(platform::Audio::Output().ActiveVoices());
}

// The buttons on screen now, as JSON in Module.stiltsTargets (name and
// rectangle in drawing-buffer pixels): the browser test measures them.
extern "C" EMSCRIPTEN_KEEPALIVE void stilts_touch_targets() {
  nlohmann::json out = nlohmann::json::array();
  for (platform::Widget* w : platform::Widget::Targets()) {
    if (!w->IsActiveAndEnabled() || w->GetLook() != platform::Widget::Look::Button) continue;
    const platform::Rect r = w->ScreenRect();
    out.push_back({{"name", w->GetNode()->Path()}, {"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}});
  }
  EM_ASM({ Module.stiltsTargets = JSON.parse(UTF8ToString($0)); }, out.dump().c_str());
}

// The page's ad adapter has finished the ad it was handed.
extern "C" EMSCRIPTEN_KEEPALIVE void stilts_ad_done(int watchedToEnd) {
  platform::AdDisplay::Finish(watchedToEnd != 0);
}
#endif

int main(int argc, char** argv) {
  Options o;
#ifdef __EMSCRIPTEN__
  // The page's address query carries the options; the store lives in the
  // browser's storage, mounted by the page (web/storage.js).
  (void)argc;
  (void)argv;
  std::vector<std::string> notes;
  const auto args =
      QueryOptions::PlayerArguments(emscripten_run_script_string("location.search"), notes);
  for (const auto& n : notes) std::cerr << "[warn] stilts: " << n << std::endl;
  int rc = Options::Parse(args, o, std::cout, std::cerr);
  if (rc >= 0) {
    PageFailed("stopped", "the address options were refused");
    return rc;
  }
  o.levelUnstored = true;
  o.dataDir = kBrowserDataDir;
  // Phones differ in width and density: a drag counts in the game's own
  // 540-wide screen, sideways only.
  platform::Input::SetDragReference(static_cast<float>(GameSession::kScreenWidth));
  // A page that embeds the game may hand it an ad adapter; it then shows the ads.
  platform::AdDisplay::SetPresenter([](const platform::AdDisplay::Shown& ad) {
    return EM_ASM_INT({ return Module.stiltsPresentAd(UTF8ToString($0)) ? 1 : 0; },
                      ad.kind.c_str()) != 0;
  });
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
