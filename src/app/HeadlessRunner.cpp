#include "app/HeadlessRunner.h"

#include <optional>

#include "app/AutoplayBot.h"
#include "app/GameSession.h"
#include "app/InputScript.h"
#include "platform/core/Error.h"

namespace stilts::app {

RunResult HeadlessRunner::Play(const Options& options, const FrameHook& hook) {
  Options o = options;
  o.headless = true;
  std::optional<InputScript> script;
  if (!o.inputFile.empty()) script = InputScript::Load(o.inputFile);
  GameSession session(o);
  AutoplayBot bot;
  int64_t limit = o.frames ? *o.frames : kDefaultFrameLimit;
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
    if (session.AttemptLeft()) break;
    if (session.AttemptEnded() && !o.autoplay && session.FramesSinceEnd() >= kEndGrace &&
        (!script || frame > script->LastFrame()))
      break;
  }
  return session.Result();
}

int HeadlessRunner::Run(const Options& options, std::ostream& out, std::ostream& err,
                        const FrameHook& hook) {
  try {
    RunResult r = Play(options, hook);
    out << r.Line() << std::endl;
    return 0;
  } catch (const std::exception& e) {
    err << "stilts: " << e.what() << std::endl;
    return 1;
  }
}

}  // namespace stilts::app
