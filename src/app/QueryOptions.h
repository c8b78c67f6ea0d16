// The page's address query as program arguments: "?autoplay&level=3&lang=zh"
// reads as "--autoplay --level=3 --lang=zh", so the browser takes the same
// options as the command line. The page itself takes only the player's
// options and never refuses to start over its address (PlayerArguments).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace stilts::app {

class QueryOptions {
 public:
  // Pairs are split at '&'; names and values are percent-decoded ('+' is a
  // space); empty names are skipped; leading dashes of a name are dropped.
  static std::vector<std::string> Arguments(std::string_view query);
  static std::string Decode(std::string_view text);

  // The arguments of the options a player may put in an address (level, lang,
  // autoplay, seed), each checked as the command line would check it. Any other
  // parameter (links pick some up on their way) and any bad value is left out
  // with one line in notes, so the game starts on its defaults. A name given
  // twice counts once, the last time.
  static std::vector<std::string> PlayerArguments(std::string_view query,
                                                  std::vector<std::string>& notes);
};

}  // namespace stilts::app
