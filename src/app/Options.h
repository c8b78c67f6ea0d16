// The program's command-line options.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace stilts::app {

struct Options {
  // Most frames a run may be asked for (--frames, --at-frame): about 193 days at 60 fps.
  static constexpr int64_t kMaxFrames = 1000000000;
  // Exit status of a refused option (or any other reason the game cannot start).
  static constexpr int kRefusedStatus = 1;

  bool headless = false;
  bool autoplay = false;
  std::string inputFile;          // scripted per-frame input
  std::optional<int> level;       // written to the store as the level to play
  bool levelUnstored = false;     // ... or played without storing it (the page's address)
  std::optional<int64_t> frames;  // stop after this many frames
  int attempts = 1;               // headless: attempts played in one run
  std::string dataDir;            // empty: the store's default directory
  std::string contentDir;         // empty: the build's content folder
  std::string lang;               // "zh" or "en"; empty: from the environment
  std::optional<uint64_t> seed;
  std::string screenshot;  // PNG written at frame atFrame
  int64_t atFrame = 0;
  std::string audioOut;  // headless: the mix written as a WAV file
  std::string scene = "Game";
  bool echoLog = true;  // copy the log to standard error (tests turn it off)

  // Fills out from the arguments. Returns -1 to go on, or the exit code when
  // the program should stop (after --help, or a bad option, reported on err).
  static int Parse(int argc, const char* const* argv, Options& out, std::ostream& help,
                   std::ostream& err);
  static int Parse(const std::vector<std::string>& args, Options& out, std::ostream& help,
                   std::ostream& err);
};

}  // namespace stilts::app
