// Input quoted in a message: in double quotes, with bytes that are not
// printable (control bytes, broken UTF-8) escaped as \xHH and long input cut,
// so a hostile file cannot garble the terminal or flood the log.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

class QuotedText {
 public:
  static constexpr size_t kMaxShown = 80;
  // "text" with \" \\ \n \t \r and \xHH escapes; longer input ends in "...".
  static std::string Of(std::string_view text, size_t maxShown = kMaxShown);
  // The same without the quotes (for names inside a place: "Levels/Level03").
  static std::string Escaped(std::string_view text, size_t maxShown = kMaxShown);
};

}  // namespace platform
