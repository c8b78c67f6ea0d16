// One run of the game, for both front ends: starts the host with the
// options' store, language, seed and clock, loads the first scene, runs
// frames and follows the attempts to a result.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/Options.h"
#include "app/RunResult.h"
#include "host/Host.h"
#include "platform/core/Runtime.h"
#include "platform/services/Input.h"

namespace stilts::app {

class GameSession {
 public:
  static constexpr float kFrameSeconds = 1.0f / 60.0f;
  static constexpr int kScreenWidth = 540;
  static constexpr int kScreenHeight = 960;

  // Throws platform::Error when the first scene cannot be loaded (a damaged
  // scene or level file: the message names the file and the place).
  explicit GameSession(const Options& options);
  ~GameSession();
  // The folder whose store the options play on.
  static std::filesystem::path DataDirectory(const Options& options);
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  platform::Runtime& Rt() { return host_->Rt(); }
  const Options& Opts() const { return options_; }

  // One frame with this input. Headless runs pass kFrameSeconds and move the
  // device clock on by as much.
  void Frame(const platform::FrameInput& input, float dt);
  int64_t Frames() const { return frames_; }

  // The attempt of the current game scene has ended (won or lost).
  bool AttemptEnded() const { return ended_; }
  // Frames since the attempt ended.
  int64_t FramesSinceEnd() const { return ended_ ? frames_ - endFrame_ : 0; }
  // The current attempt (the one being played, or ended and not yet left).
  const RunResult& Result() const { return result_; }
  // The attempts left so far (their end screen led to a new game scene), oldest first.
  const std::vector<RunResult>& Played() const { return played_; }

 private:
  void Track();
  void BeginAttempt();

  Options options_;
  std::unique_ptr<Host> host_;
  std::chrono::system_clock::time_point clockStart_;
  int64_t frames_ = 0;
  int loadsSeen_ = -1;
  bool ended_ = false;
  bool finished_ = false;  // left with loads held: no attempt follows
  int64_t endFrame_ = 0;
  int loadsAtEnd_ = 0;
  RunResult result_;
  std::vector<RunResult> played_;
};

}  // namespace stilts::app
