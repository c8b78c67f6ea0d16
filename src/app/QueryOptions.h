// The page's address query as program arguments: "?autoplay&level=3&lang=zh"
// reads as "--autoplay --level=3 --lang=zh", so the browser takes the same
// options as the command line (and Options reports bad ones the same way).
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
};

}  // namespace stilts::app
