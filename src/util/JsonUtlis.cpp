/*
 * Turns JSON member names into integer keys, parses text while catching repeated names, and words
 * the log entries. JsonToDic in the header calls ParseObject first, then passes the kept names
 * through ReadKey to the integer parsers here. Bad input travels as an exception until JsonToDic's
 * catch blocks turn it into a log line. Nothing is remembered between calls.
 */
#include "util/JsonUtlis.h"

#include <limits>
#include <set>
#include <vector>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#endif

#include "platform/services/Log.h"

namespace stilts {

namespace {

// The range from tab to carriage return also covers newline, vertical tab and form feed, and the
// test does not depend on the locale.
bool IsBlank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Splits "  -123 " into sign and magnitude. The magnitude saturates just past
// the unsigned 32-bit range, which is enough to tell every overflow.
struct DecimalName {
  bool negative = false;
  std::uint64_t magnitude = 0;
};

// Blanks are trimmed only at the two ends, so "- 5" fails at the inner space, and a lone "+" fails
// because nothing follows the sign. Leading zeros are accepted: "007" gives 7.
DecimalName ReadDecimal(std::string_view name) {
  std::string_view s = name;
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);

  DecimalName result;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    result.negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) {
    throw platform::Error("member name '" + std::string(name) + "' is not a decimal integer");
  }
  constexpr std::uint64_t kCap = std::uint64_t{std::numeric_limits<std::uint32_t>::max()} + 1;
  for (char c : s) {
    if (c < '0' || c > '9') {
      throw platform::Error("member name '" + std::string(name) + "' is not a decimal integer");
    }
    // Growth stops once the magnitude reaches 4294967296, but the loop runs on so that a later bad
    // character still makes the name malformed rather than out of range.
    if (result.magnitude < kCap) result.magnitude = result.magnitude * 10 + (c - '0');
  }
  return result;
}

[[noreturn]] void ThrowOutOfRange(std::string_view name, std::string_view kind) {
  throw platform::Error("member name '" + std::string(name) + "' is out of range for a " +
                        std::string(kind));
}

}  // namespace

std::int32_t JsonUtlis::ParseInt32Key(std::string_view name) {
  const DecimalName d = ReadDecimal(name);
  constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int32_t>::max();
  // The negative side reaches one further: "-2147483648" passes while "2147483648" is refused.
  if (d.magnitude > kMaxPositive + (d.negative ? 1 : 0)) ThrowOutOfRange(name, "32-bit integer");
  // The sign is applied in 64 bits because 2147483648, the magnitude of the lowest key, does not
  // fit a positive 32-bit integer.
  const auto magnitude = static_cast<std::int64_t>(d.magnitude);
  return static_cast<std::int32_t>(d.negative ? -magnitude : magnitude);
}

std::uint32_t JsonUtlis::ParseUInt32Key(std::string_view name) {
  const DecimalName d = ReadDecimal(name);
  // "-0" is still zero; any other negative is out of range, not malformed.
  if (d.magnitude > std::numeric_limits<std::uint32_t>::max() || (d.negative && d.magnitude != 0)) {
    ThrowOutOfRange(name, "32-bit unsigned integer");
  }
  return static_cast<std::uint32_t>(d.magnitude);
}

nlohmann::ordered_json JsonUtlis::ParseObject(std::string_view json, RepeatedNames& repeated) {
  using Json = nlohmann::ordered_json;
  // Names seen per open object, by depth. A new object clears its level, so
  // the sets stay right even where the parser drops a skipped value unseen.
  std::vector<std::set<std::string>> names;
  size_t kept = 0;
  std::string nestedRepeat;
  Json::parser_callback_t watch = [&](int depth, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::object_start) {
      const auto d = static_cast<size_t>(depth);
      if (names.size() <= d) names.resize(d + 1);
      names[d].clear();
    } else if (event == Json::parse_event_t::key && depth >= 1) {
      // A key event reports a depth one greater than the start event of its object, so subtracting
      // one finds the set that start event cleared.
      const auto d = static_cast<size_t>(depth - 1);
      if (names.size() <= d) names.resize(d + 1);
      std::string name = parsed.get<std::string>();
      const bool fresh = names[d].insert(name).second;
      if (depth == 1) {
        if (fresh) {
          ++kept;
        } else if (!repeated.topLevel) {
          repeated.topLevel = true;
          // For {"a":1,"b":2,"a":3,"c":4} this is 2: JsonToDic stores a and b, then stops before
          // c.
          repeated.position = kept;
          repeated.name = std::move(name);
        }
      } else if (!fresh && nestedRepeat.empty()) {
        nestedRepeat = std::move(name);
      }
      return fresh;  // false drops the repeated member's value: the first stays
    }
    return true;
  };
  Json doc = Json::parse(json, watch);
  if (!doc.is_object()) {
    throw platform::Error(std::string("expected a JSON object, got ") + doc.type_name());
  }
  if (!nestedRepeat.empty()) {
    // Thrown before JsonToDic has converted any member, so a nested repeat leaves the whole map
    // empty.
    throw platform::Error("a value repeats the member name '" + nestedRepeat + "'");
  }
  return doc;
}

// Also used when different names give one key, such as "1" and "01" read as integers.
void JsonUtlis::RepeatedKey(const std::string& name) {
  throw platform::Error("member '" + name + "' repeats an earlier key");
}

std::string JsonUtlis::QualifiedTypeName(const std::type_info& type) {
#if __has_include(<cxxabi.h>)
  int status = 0;
  // The demangler allocates its result with malloc, hence std::free as the deleter.
  const std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  if (status == 0 && demangled) return demangled.get();
#endif
  return type.name();
}

void JsonUtlis::LogUnhandledKeyType(const std::type_info& type) {
  platform::Log::Warning("@JsonUtlis JsonToDic un handle type = " + QualifiedTypeName(type) + "!");
}

void JsonUtlis::LogParseError(std::string_view message) {
  platform::Log::Error("@JsonUtlis parse json error !@" + std::string(message));
}

void JsonUtlis::LogWriteError(std::string_view message) {
  platform::Log::Error("@JsonUtlis DicToJson error !@" + std::string(message));
}

}  // namespace stilts
