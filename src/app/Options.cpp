#include "app/Options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>

#include "platform/services/OutputFile.h"
#include "platform/services/QuotedText.h"

namespace stilts::app {

int Options::Parse(int argc, const char* const* argv, Options& out, std::ostream& help,
                   std::ostream& err) {
  CLI::App app{
      "stilts: walk on two columns of cubes. Drag sideways to spread or close the legs,\n"
      "collect pairs of your colour, pass walls between your legs, cross water, climb the "
      "finish.",
      "stilts"};
  Options o;
  // An empty path would quietly mean the default place (the real store, for one).
  const CLI::Validator nonEmpty(
      [](std::string& in) -> std::string {
        return in.empty() ? std::string("the path is empty") : std::string();
      },
      "PATH", "non-empty path");
  // Outputs: a folder, FIFO or device is refused before the run, never opened.
  const CLI::Validator outputFile(
      // The message is escaped whole when it is shown.
      [](std::string& in) -> std::string { return platform::OutputFile::CheckTarget(in, in); },
      "FILE", "output file");
  auto* headless = app.add_flag(
      "--headless", o.headless,
      "Run without a window on a fixed 60 fps virtual clock; log on stderr, result line "
      "on stdout");
  app.add_flag("--autoplay", o.autoplay, "The bot plays: it reads the track ahead and drags");
  app.add_option("--input", o.inputFile, "Scripted per-frame input (see docs/INPUT.md)")
      ->check(nonEmpty & CLI::ExistingFile);
  app.add_option("--level", o.level, "Play level N (stored as the level to play)")
      ->check(CLI::Range(0, 1000000));
  app.add_option("--attempts", o.attempts,
                 "Headless: play N attempts in one run (the end screen's button is pressed "
                 "between them); one result line each")
      ->check(CLI::Range(1, 10000));
  // Ranges in plain whole numbers, so a refusal reads "not in range 1 to 1000000000".
  app.add_option("--frames", o.frames, "Stop after N frames")
      ->check(CLI::Range(int64_t{1}, kMaxFrames));
  app.add_option("--data-dir", o.dataDir, "Where the progress store lives")->check(nonEmpty);
  app.add_option("--content-dir", o.contentDir, "Where the scenes and levels are read from")
      ->check(nonEmpty);
  app.add_option("--lang", o.lang, "Device language")->check(CLI::IsMember({"zh", "en"}));
  app.add_option("--seed", o.seed, "Seed of the random source (0 to 18446744073709551615)")
      ->check(CLI::Validator(
          [](std::string& in) -> std::string {
            // Digits only and within 64 bits: the conversion alone would wrap -1 round.
            uint64_t v = 0;
            auto [end, ec] = std::from_chars(in.data(), in.data() + in.size(), v);
            if (in.empty() || ec != std::errc() || end != in.data() + in.size())
              return "Value " + in + " not in range 0 to " +
                     std::to_string(std::numeric_limits<uint64_t>::max());
            return {};
          },
          "SEED", "seed range"));
  auto* shot = app.add_option("--screenshot", o.screenshot, "Write a PNG of frame --at-frame")
                   ->check(outputFile);
  auto* at = app.add_option("--at-frame", o.atFrame, "Frame of the screenshot (from 1)")
                 ->check(CLI::Range(int64_t{1}, kMaxFrames));
  shot->needs(at);
  app.add_option("--audio-out", o.audioOut,
                 "Headless: write the sound the window would play, frame by frame, as a WAV "
                 "file (48 kHz mono)")
      ->check(outputFile)
      ->needs(headless);
  at->needs(shot);
  app.add_option("--scene", o.scene, "Start in another scene (Game, Shop, GameMission, ...)")
      ->check(CLI::Validator(
          [](std::string& in) -> std::string {
            // A file name under content/scenes: no folders, nothing that is not plain.
            const bool plain = !in.empty() && std::all_of(in.begin(), in.end(), [](char c) {
              return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
            });
            // Escaped with the whole message when it is shown.
            return plain ? std::string()
                         : in + " is not a scene name (letters, digits, _ and - only)";
          },
          "NAME", "scene name"));
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    help << app.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    // The message may quote an argument: bytes that are not printable are escaped.
    err << "stilts: " << platform::QuotedText::Escaped(e.what(), 400) << "\n"
        << "Run with --help for the options.\n";
    // One status for every refusal, whatever CLI11's own code for it.
    return kRefusedStatus;
  }
  out = o;
  return -1;
}

int Options::Parse(const std::vector<std::string>& args, Options& out, std::ostream& help,
                   std::ostream& err) {
  // The pointers borrow from args, which outlives the call. The first entry stands for the program
  // name, which the parser does not treat as an option.
  std::vector<const char*> argv;
  argv.push_back("stilts");
  for (const auto& a : args) argv.push_back(a.c_str());
  return Parse(static_cast<int>(argv.size()), argv.data(), out, help, err);
}

}  // namespace stilts::app
