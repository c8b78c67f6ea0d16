#include "app/HeadlessRunner.h"

#include <signal.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <memory>
#include <optional>
#include <string>

#include "app/AutoplayBot.h"
#include "app/BackAction.h"
#include "app/GameSession.h"
#include "app/InputScript.h"
#include "platform/audio/Audio.h"
#include "platform/audio/SoundMaker.h"
#include "platform/audio/WavFile.h"
#include "platform/services/Error.h"
#include "platform/services/Input.h"
#include "platform/services/OutputFile.h"
#include "platform/services/Store.h"

namespace stilts::app {

namespace {

// The mix of a headless run: the output opens only when a file is asked for,
// and each frame renders exactly one frame's worth of samples.
class Recording {
 public:
  static constexpr size_t kSamplesPerFrame = platform::Mixer::kSampleRate / 60;

  explicit Recording(std::string path) : path_(std::move(path)) {
    if (path_.empty()) return;
    // A target that cannot be written stops the run before it starts; the
    // file itself is written only once the run is over.
    std::string problem = platform::OutputFile::Probe(path_);
    if (!problem.empty()) throw platform::Error("no sound file written: " + problem);
    platform::Audio::Open();
  }
  ~Recording() {
    if (!path_.empty()) platform::Audio::Close();
  }
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;

  void Frame() {
    if (path_.empty()) return;
    // What a window would hear once made, a recording has from the frame that
    // asks for it, so every run writes the same file.
    platform::SoundMaker::Finish();
    platform::Audio::Output().Render(block_.data(), block_.size());
    wav_.Append(block_.data(), block_.size());
  }
  void Finish() {
    if (!path_.empty()) wav_.Write(path_);
  }

 private:
  std::string path_;
  platform::WavFile wav_;
  std::array<float, kSamplesPerFrame> block_{};
};

}  // namespace

namespace {
bool g_leaveStanding = false;

// The signal that asked the run to stop (0: none). Set by the handler, read
// between frames: the run ends there and its result lines still go out.
volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void AskToStop(int sig) {
  g_stopSignal = sig;
}

// SIGTERM and SIGINT stop the run at the next frame boundary for as long as
// this object lives; a second one ends the process at once as usual.
class StopOnSignals {
 public:
  StopOnSignals() {
    g_stopSignal = 0;
    struct sigaction sa {};
    sa.sa_handler = AskToStop;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    ::sigaction(SIGTERM, &sa, &oldTerm_);
    ::sigaction(SIGINT, &sa, &oldInt_);
  }
  ~StopOnSignals() {
    ::sigaction(SIGTERM, &oldTerm_, nullptr);
    ::sigaction(SIGINT, &oldInt_, nullptr);
    g_stopSignal = 0;
  }
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

 private:
  struct sigaction oldTerm_ {};
  struct sigaction oldInt_ {};
};

}  // namespace

void HeadlessRunner::LeaveSessionsStanding(bool leave) {
  g_leaveStanding = leave;
}

std::vector<RunResult> HeadlessRunner::PlaySession(const Options& options, const FrameHook& hook) {
  Options o = options;
  o.headless = true;
  std::optional<InputScript> script;
  if (!o.inputFile.empty()) script = InputScript::Load(o.inputFile);
  Recording recording(o.audioOut);
  auto owned = std::make_unique<GameSession>(o);
  GameSession& session = *owned;
  AutoplayBot bot;
  const size_t attempts = static_cast<size_t>(std::max(1, o.attempts));
  int64_t limit = o.frames ? *o.frames : kDefaultFrameLimit * static_cast<int64_t>(attempts);
  platform::FrameInput last{};
  while (session.Frames() < limit) {
    int64_t frame = session.Frames() + 1;
    platform::FrameInput in;
    if (script && script->Has(frame)) {
      in = script->At(frame);
    } else if (o.autoplay) {
      in = bot.Next(session.Rt());
    } else if (script) {
      in = script->At(frame);
    } else {
      in.pointer = last.pointer;
    }
    last = in;
    // Back as the window takes it: a scripted Escape closes, leaves an end
    // panel, or (pressed twice on the bare game screen) ends the run.
    if (in.keyDown[static_cast<size_t>(platform::Key::Escape)] &&
        BackAction::Apply(session.Rt()) == BackAction::Result::Quit)
      break;
    // The last attempt ends the run once its result is known: the scene that
    // would follow it is not built.
    session.Rt().HoldLoads(session.AttemptEnded() && session.Played().size() + 1 >= attempts);
    session.Frame(in, GameSession::kFrameSeconds);
    recording.Frame();
    if (hook) hook(session);
    if (session.Played().size() >= attempts || g_stopSignal) break;
    if (session.AttemptEnded() && !o.autoplay && session.FramesSinceEnd() >= kEndGrace &&
        (!script || frame > script->LastFrame()))
      break;
  }
  recording.Finish();
  std::vector<RunResult> results = session.Played();
  // A run cut short also reports the attempt it was in.
  if (results.size() < attempts) results.push_back(session.Result());
  if (g_leaveStanding) (void)owned.release();  // the process's exit takes it
  return results;
}

RunResult HeadlessRunner::Play(const Options& options, const FrameHook& hook) {
  return PlaySession(options, hook).back();
}

int HeadlessRunner::Run(const Options& options, std::ostream& out, std::ostream& err,
                        const FrameHook& hook) {
  StopOnSignals stop;
  try {
    std::vector<RunResult> results = PlaySession(options, hook);
    // The last state is on disk (or known not to be) before the results are shown.
    platform::Store::Flush();
    for (const RunResult& r : results) out << r.Line() << std::endl;
    // Stopped by a signal: the attempts played are out; the status says why it ended.
    if (g_stopSignal) {
      err << "stilts: stopped by " << (g_stopSignal == SIGINT ? "SIGINT" : "SIGTERM") << std::endl;
      return 128 + g_stopSignal;
    }
    // The run itself went through, but its progress is not on disk: say so in the status.
    if (platform::Store::CannotSave()) {
      err << "stilts: the progress of this run is not saved: " << platform::Store::LastSaveError()
          << std::endl;
      return kSaveFailedStatus;
    }
    if (platform::Store::LastSaveFailed()) {
      err << "stilts: the last save of " << platform::Store::FilePath().string()
          << " failed: " << platform::Store::LastSaveError() << std::endl;
      return kSaveFailedStatus;
    }
    return 0;
  } catch (const std::exception& e) {
    platform::Store::Flush();
    err << "stilts: " << e.what() << std::endl;
    return 1;
  }
}

}  // namespace stilts::app
