/*
 * Converts between UTF-8 and UTF-16 and compares texts one 16-bit unit at a time. Contains turns
 * both texts into units and hands them to IndexOf, which folds case through FoldCase when asked.
 * Malformed input in either direction does not fail but turns into U+FFFD, so a conversion yields
 * a result for any bytes.
 */
#include "common/StringExtensions.h"

#include <cstdint>

#include "common/TextScratch.h"

namespace stilts {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at i, advancing i; malformed bytes read as U+FFFD.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
  // i must be below s.size(). The unsigned cast keeps bytes from 0x80 up from turning negative
  // where char is signed.
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  // min is the smallest code point that needs this many bytes, used below to reject overlong forms
  // such as C0 80, which decodes to 0 but needs at least 0x80.
  int extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
    min = 0x10000;
  } else {
    // A stray continuation byte or an impossible lead byte is skipped alone.
    ++i;
    return kReplacement;
  }
  // The sequence would run past the end. Only the lead byte is consumed, so a final E4 B8 gives
  // two replacements, one for each byte.
  if (i + static_cast<size_t>(extra) >= s.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
    if ((b & 0xC0) != 0x80) {
      // The byte that broke the sequence is left to be decoded on its own: C3 41 gives U+FFFD and
      // then "A".
      ++i;
      return kReplacement;
    }
    // Each continuation byte adds six bits: E4 B8 8B goes from 0x4 to 0x138 to 0x4E0B.
    cp = (cp << 6) | (b & 0x3F);
  }
  // Advanced before the range check, so a well-formed sequence with a forbidden value gives one
  // replacement, not one per byte.
  i += static_cast<size_t>(extra) + 1;
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  return cp;
}

// The length follows the same limits that DecodeUtf8 checks: 0xE9 becomes C3 A9. The caller must
// pass neither a surrogate nor a value above 0x10FFFF, and AppendUtf8 sees to that.
void AppendCodePoint(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::u16string StringExtensions::ToUtf16(std::string_view utf8) {
  std::u16string out;
  ToUtf16(utf8, out);
  return out;
}

void StringExtensions::ToUtf16(std::string_view utf8, std::u16string& out) {
  out.clear();
  // Enough for any input, since no UTF-8 sequence yields more units than it has bytes.
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp = DecodeUtf8(utf8, i);
    if (cp >= 0x10000) {
      // Splits the 20 bits left after the subtraction into two halves: U+1F600 leaves 0xF600,
      // which gives D83D and DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
}

std::string StringExtensions::ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  AppendUtf8(out, utf16);
  return out;
}

void StringExtensions::AppendUtf8(std::string& out, std::u16string_view utf16) {
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      // Joins a pair back into one code point and skips its second half, so D83D DE00 gives
      // U+1F600 again.
      c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;  // a lone surrogate has no UTF-8 form
    }
    AppendCodePoint(out, c);
  }
}

// One unit always folds to one unit, so positions found in folded text hold for the original.
// Chinese characters and surrogates come back unchanged.
char16_t StringExtensions::FoldCase(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 0x20);
  if (c < 0x80) return c;
  // Latin-1 capitals (the multiplication sign is not a letter).
  if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) return static_cast<char16_t>(c + 0x20);
  // Greek capitals (0x03A2 is unassigned).
  if (c >= 0x0391 && c <= 0x03A9 && c != 0x03A2) return static_cast<char16_t>(c + 0x20);
  // Cyrillic capitals.
  if (c >= 0x0410 && c <= 0x042F) return static_cast<char16_t>(c + 0x20);
  // These capitals lie 0x50 below their small letters, unlike the 0x20 of the main range: 0x0401
  // becomes 0x0451.
  if (c >= 0x0400 && c <= 0x040F) return static_cast<char16_t>(c + 0x50);
  return c;
}

int StringExtensions::IndexOf(std::u16string_view hay, std::u16string_view needle,
                              bool ignoreCase) {
  // An empty needle is found at the start even of an empty text, so Contains is true for an empty
  // substring but false for a missing one.
  if (needle.empty()) return 0;
  if (needle.size() > hay.size()) return -1;
  // The last start tried still leaves room for the whole needle: 10 units and a needle of 4 give
  // starts 0 to 6.
  for (size_t start = 0; start + needle.size() <= hay.size(); ++start) {
    bool match = true;
    for (size_t k = 0; k < needle.size(); ++k) {
      char16_t a = hay[start + k];
      char16_t b = needle[k];
      if (ignoreCase) {
        a = FoldCase(a);
        b = FoldCase(b);
      }
      if (a != b) {
        match = false;
        break;
      }
    }
    if (match) return static_cast<int>(start);
  }
  return -1;
}

bool StringExtensions::EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

bool StringExtensions::Contains(std::string_view str, std::optional<std::string_view> substring,
                                StringComparison comp) {
  if (!substring) return false;
  bool ignoreCase = false;
  // The six modes come down to one flag; the culture modes use the same unit comparison as the
  // ordinal ones.
  switch (comp) {
    case StringComparison::CurrentCulture:
    case StringComparison::InvariantCulture:
    case StringComparison::Ordinal:
      ignoreCase = false;
      break;
    case StringComparison::CurrentCultureIgnoreCase:
    case StringComparison::InvariantCultureIgnoreCase:
    case StringComparison::OrdinalIgnoreCase:
      ignoreCase = true;
      break;
    default:
      return false;
  }
  // Separate from the pair Language uses, so a call here leaves key and other intact.
  std::u16string& hay = TextScratch::Get().hay;
  std::u16string& needle = TextScratch::Get().needle;
  ToUtf16(str, hay);
  ToUtf16(*substring, needle);
  return IndexOf(hay, needle, ignoreCase) >= 0;
}

std::u16string StringExtensions::Reserved16(size_t capacity) {
  std::u16string s;
  s.reserve(capacity);
  return s;
}

}  // namespace stilts
