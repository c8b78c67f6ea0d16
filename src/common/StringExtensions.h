// Substring tests under the six comparison modes the localization uses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace stilts {

// The comparison modes, numbered as the labels' matching code expects them.
enum class StringComparison : int {
  CurrentCulture = 0,
  CurrentCultureIgnoreCase = 1,
  InvariantCulture = 2,
  InvariantCultureIgnoreCase = 3,
  Ordinal = 4,
  OrdinalIgnoreCase = 5,
};

class StringExtensions {
 public:
  // False for a missing substring or an unknown mode; otherwise whether
  // substring occurs in str under comp. Texts are UTF-8.
  static bool Contains(std::string_view str, std::optional<std::string_view> substring,
                       StringComparison comp);

  // --- UTF-16 helpers: label texts are UTF-8, positions count 16-bit units.
  static std::u16string ToUtf16(std::string_view utf8);
  static std::string ToUtf8(std::u16string_view utf16);
  // The same conversions into a buffer the caller keeps: ToUtf16 clears `out`
  // first, AppendUtf8 appends to it.
  static void ToUtf16(std::string_view utf8, std::u16string& out);
  static void AppendUtf8(std::string& out, std::u16string_view utf16);
  // Simple case folding of one code unit (ASCII, Latin-1, Greek, Cyrillic).
  static char16_t FoldCase(char16_t c);
  // First position of needle in hay (16-bit units), or -1.
  static int IndexOf(std::u16string_view hay, std::u16string_view needle, bool ignoreCase);
  static bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);
  // An empty string with room for capacity units (buffers kept for their storage).
  static std::u16string Reserved16(size_t capacity);
};

}  // namespace stilts
