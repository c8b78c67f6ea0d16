#include "app/HeadlessRunner.h"

#include <algorithm>
#include <optional>

#include "app/AutoplayBot.h"
#include "app/GameSession.h"
#include "app/InputScript.h"
#include "platform/core/Error.h"

namespace stilts::app {

std::vector<RunResult> HeadlessRunner::PlaySession(const Options& options, const FrameHook& hook) {
  Options o = options;
  o.headless = true;
  std::optional<InputScript> script;
  if (!o.inputFile.empty()) script = InputScript::Load(o.inputFile);
  GameSession session(o);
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
    session.Frame(in, GameSession::kFrameSeconds);
    if (hook) hook(session);
    if (session.Played().size() >= attempts) break;
    if (session.AttemptEnded() && !o.autoplay && session.FramesSinceEnd() >= kEndGrace &&
        (!script || frame > script->LastFrame()))
      break;
  }
  std::vector<RunResult> results = session.Played();
  // A run cut short also reports the attempt it was in.
  if (results.size() < attempts) results.push_back(session.Result());
  return results;
}

RunResult HeadlessRunner::Play(const Options& options, const FrameHook& hook) {
  return PlaySession(options, hook).back();
}

int HeadlessRunner::Run(const Options& options, std::ostream& out, std::ostream& err,
                        const FrameHook& hook) {
  try {
    for (const RunResult& r : PlaySession(options, hook)) out << r.Line() << std::endl;
    return 0;
  } catch (const std::exception& e) {
    err << "stilts: " << e.what() << std::endl;
    return 1;
  }
}

}  // namespace stilts::app
