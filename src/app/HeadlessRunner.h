// The headless front end: the game's frames on a fixed 60 fps virtual clock,
// no window, the log on standard error, and as the last line of standard
// output the result line.
#pragma once

#include <functional>
#include <ostream>
#include <vector>

#include "app/Options.h"
#include "app/RunResult.h"

namespace stilts::app {

class GameSession;

class HeadlessRunner {
 public:
  // Frames one attempt of a run takes at most when no --frames is given.
  static constexpr int64_t kDefaultFrameLimit = 60 * 60 * 5;
  // Frames a run without the bot waits on the end screen before it stops.
  static constexpr int64_t kEndGrace = 60 * 5;

  // Called after each frame (the screenshot hook of the program).
  using FrameHook = std::function<void(GameSession&)>;

  // Exit status of a run whose last save of the progress failed.
  static constexpr int kSaveFailedStatus = 3;

  // Runs the game as the options say and writes one result line per attempt to
  // out, the last attempt's last.
  // Returns the exit code: 0, 1 when the game cannot start (the reason on err),
  // or kSaveFailedStatus after the result lines when the last save failed.
  // SIGTERM or SIGINT during the run ends it at the next frame: the result
  // lines of the attempts played go out, and the code is 128 + the signal.
  static int Run(const Options& options, std::ostream& out, std::ostream& err,
                 const FrameHook& hook = {});
  // The same, in process, for tests: the result of every attempt, in order
  // (throws platform::Error).
  static std::vector<RunResult> PlaySession(const Options& options, const FrameHook& hook = {});
  // The last attempt's result.
  static RunResult Play(const Options& options, const FrameHook& hook = {});

  // For a program that exits right after its run: the session is left standing
  // instead of being taken apart (nothing is written at teardown; the store
  // saves every change as it happens).
  static void LeaveSessionsStanding(bool leave);
};

}  // namespace stilts::app
