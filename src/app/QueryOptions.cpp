#include "app/QueryOptions.h"

#include <algorithm>
#include <array>
#include <sstream>

#include "app/Options.h"
#include "platform/services/QuotedText.h"

namespace stilts::app {

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string QueryOptions::Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
               HexDigit(text[i + 2]) >= 0) {
      // Two hex digits make one byte: "%41" gives 4 * 16 + 1 = 65, an 'A'. A UTF-8 character
      // arrives as several such bytes in a row.
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      // A '%' without two hex digits stays as it is.
      out += c;
    }
  }
  return out;
}

std::vector<std::string> QueryOptions::Arguments(std::string_view query) {
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  // A fragment after '#' is no part of the query.
  if (size_t hash = query.find('#'); hash != std::string_view::npos) query = query.substr(0, hash);
  std::vector<std::string> args;
  while (!query.empty()) {
    size_t amp = query.find('&');
    // Without a further '&' amp is npos, and substr then takes the whole rest.
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    size_t eq = pair.find('=');
    std::string name = Decode(pair.substr(0, eq));
    size_t dashes = name.find_first_not_of('-');
    if (dashes == std::string::npos) continue;  // empty, or dashes only
    name.erase(0, dashes);
    std::string arg = "--" + name;
    // Appended, not "=" + string: GCC 12 at -O3 warns falsely (-Wrestrict) on that form.
    if (eq != std::string_view::npos) {
      // "level=" keeps its '=' with an empty value, while a bare "autoplay" becomes a plain flag.
      arg += '=';
      arg += Decode(pair.substr(eq + 1));
    }
    args.push_back(std::move(arg));
  }
  return args;
}

std::vector<std::string> QueryOptions::PlayerArguments(std::string_view query,
                                                       std::vector<std::string>& notes) {
  // Others (headless, frames, data-dir, input, ...) make no sense in a tab: a
  // headless loop would freeze it, and the page owns where its data lives.
  constexpr std::array<std::string_view, 4> kPlayer = {"level", "lang", "autoplay", "seed"};
  std::vector<std::string> kept;
  for (std::string& arg : Arguments(query)) {
    const std::string_view text(arg);
    const size_t eq = text.find('=');
    const std::string name(text.substr(2, eq == std::string_view::npos ? text.npos : eq - 2));
    const std::string quoted = platform::QuotedText::Escaped(text.substr(2), 80);
    if (std::find(kPlayer.begin(), kPlayer.end(), name) == kPlayer.end()) {
      notes.push_back("address parameter " + quoted +
                      " ignored: the page takes only level, lang, autoplay and seed");
      continue;
    }
    Options probe;
    std::ostringstream help, err;
    // A NUL would end the argument early where it is read as a C string.
    if (arg.find('\0') != std::string::npos ||
        Options::Parse(std::vector<std::string>{arg}, probe, help, err) != -1) {
      notes.push_back("address parameter " + quoted + " is not a valid value of " + name +
                      "; the game uses its default");
      continue;
    }
    const std::string prefix = "--" + name;
    kept.erase(std::remove_if(kept.begin(), kept.end(),
                              [&](const std::string& k) {
                                return k == prefix || k.rfind(prefix + "=", 0) == 0;
                              }),
               kept.end());
    kept.push_back(std::move(arg));
  }
  return kept;
}

}  // namespace stilts::app
