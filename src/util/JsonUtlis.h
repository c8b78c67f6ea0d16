// Conversion between JSON text and flat dictionaries: one JSON object to one
// map of key to value and back. Member names are always text, so the work
// here is converting keys; values go through nlohmann's own conversions.
#pragma once

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/services/Error.h"
#include "util/TextFormat.h"

namespace stilts {

class JsonUtlis {
 public:
  // Reads the JSON object in `json`. Never throws: failures are logged and
  // the entries converted before the failing member are kept. Keys may be
  // std::int32_t, std::uint32_t or std::string; any other key type is
  // reported once per member and gives an empty map.
  template <typename T1, typename T2>
  static std::map<T1, T2> JsonToDic(std::string_view json);

  // Writes `dic` as one JSON object, members in the map's order. Two keys with
  // the same text form throw platform::Error; a failure of the writer itself
  // (for instance text that is not UTF-8) is logged and gives "".
  template <typename T1, typename T2>
  static std::string DicToJson(const std::map<T1, T2>& dic);

 private:
  // Member name to key; both throw platform::Error on bad format or range.
  static std::int32_t ParseInt32Key(std::string_view name);
  static std::uint32_t ParseUInt32Key(std::string_view name);

  // The first member name of the top-level object that is written a second
  // time: where its second member would have stood among the kept members.
  struct RepeatedNames {
    bool topLevel = false;
    size_t position = 0;
    std::string name;
  };
  // Reads one JSON object. The library keeps the last of two members with the
  // same name; here the first is kept and the repeat noted. A repeat inside a
  // member's value makes that value bad (throws platform::Error).
  static nlohmann::ordered_json ParseObject(std::string_view json, RepeatedNames& repeated);
  [[noreturn]] static void RepeatedKey(const std::string& name);

  static std::string QualifiedTypeName(const std::type_info& type);
  static void LogUnhandledKeyType(const std::type_info& type);
  static void LogParseError(std::string_view message);
  static void LogWriteError(std::string_view message);

  template <typename T>
  static constexpr bool kReadableKey =
      std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::uint32_t> ||
      std::is_same_v<T, std::string>;

  template <typename T>
  static T ReadKey(const std::string& name);

  // The library's own number conversions do not check the range (a huge number
  // read as an int is undefined behaviour) and quietly turn true into 1 and
  // 1.5 into 1; such values are bad values.
  template <typename T>
  static T ReadValue(const std::string& name, const nlohmann::ordered_json& value) {
    if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
      if (!value.is_number())
        throw platform::Error("value of member '" + name + "' is not a number");
      if constexpr (std::is_integral_v<T>) {
        if (value.is_number_float() && std::trunc(value.get<double>()) != value.get<double>())
          throw platform::Error("value of member '" + name + "' is not a whole number");
      }
      bool fits = true;
      if (value.is_number_float()) {
        double d = value.get<double>();
        if constexpr (std::is_integral_v<T>) {
          double top = std::ldexp(1.0, std::numeric_limits<T>::digits);
          double bottom = std::is_signed_v<T> ? -top : -1.0;
          fits = std::is_signed_v<T> ? (d >= bottom && d < top) : (d > bottom && d < top);
        } else {
          fits = !(d > static_cast<double>(std::numeric_limits<T>::max()) ||
                   d < static_cast<double>(std::numeric_limits<T>::lowest()));
        }
      } else if constexpr (std::is_integral_v<T>) {
        if (value.is_number_unsigned())
          fits = std::in_range<T>(value.get<std::uint64_t>());
        else if (value.is_number_integer())
          fits = std::in_range<T>(value.get<std::int64_t>());
      }
      if (!fits) throw platform::Error("value of member '" + name + "' is out of range");
    }
    return value.template get<T>();
  }

  template <typename T>
  static std::string KeyText(const T& key);
};

template <typename T1, typename T2>
std::map<T1, T2> JsonUtlis::JsonToDic(std::string_view json) {
  std::map<T1, T2> result;
  try {
    // Every value is converted before any key is looked at, so a bad value
    // anywhere leaves the map empty. ordered_json keeps the text's order.
    RepeatedNames repeated;
    const nlohmann::ordered_json doc = ParseObject(json, repeated);
    std::vector<std::pair<std::string, T2>> members;
    members.reserve(doc.size());
    for (const auto& [name, value] : doc.items()) {
      members.emplace_back(name, ReadValue<T2>(name, value));
    }

    for (size_t i = 0; i < members.size(); ++i) {
      // A name written twice fails where its second member stood, like two
      // names that read as the same key; the first member is kept.
      auto& [name, value] = members[i];
      if constexpr (kReadableKey<T1>) {
        if (repeated.topLevel && repeated.position == i) RepeatedKey(repeated.name);
        if (!result.emplace(ReadKey<T1>(name), std::move(value)).second) RepeatedKey(name);
      } else {
        LogUnhandledKeyType(typeid(T1));
      }
    }
    if constexpr (kReadableKey<T1>) {
      if (repeated.topLevel && repeated.position == members.size()) RepeatedKey(repeated.name);
    }
  } catch (const std::exception& e) {
    LogParseError(e.what());
  } catch (...) {
    LogParseError("unknown error");
  }
  return result;
}

template <typename T1, typename T2>
std::string JsonUtlis::DicToJson(const std::map<T1, T2>& dic) {
  // Gathering the names is outside the try: a clash is the caller's fault
  // and reaches the caller.
  std::vector<std::pair<std::string, const T2*>> members;
  members.reserve(dic.size());
  std::set<std::string> seen;
  for (const auto& [key, value] : dic) {
    std::string name = KeyText(key);
    if (!seen.insert(name).second) {
      throw platform::Error("two keys share the member name '" + name + "'");
    }
    members.emplace_back(std::move(name), &value);
  }

  try {
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    for (const auto& [name, value] : members) doc[name] = *value;
    return doc.dump();
  } catch (const std::exception& e) {
    LogWriteError(e.what());
  } catch (...) {
    LogWriteError("unknown error");
  }
  return {};
}

template <typename T>
T JsonUtlis::ReadKey(const std::string& name) {
  if constexpr (std::is_same_v<T, std::int32_t>) {
    return ParseInt32Key(name);
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    return ParseUInt32Key(name);
  } else {
    return name;
  }
}

template <typename T>
std::string JsonUtlis::KeyText(const T& key) {
  if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return std::string(std::string_view(key));
  } else if constexpr (std::is_same_v<T, bool>) {
    return key ? "true" : "false";
  } else if constexpr (std::is_same_v<T, char>) {
    return std::string(1, key);
  } else if constexpr (std::is_integral_v<T>) {
    return std::to_string(key);
  } else if constexpr (std::is_floating_point_v<T>) {
    // Shortest form that reads back to the same number, so distinct keys
    // keep distinct names ("0.1", not to_string's "0.100000").
    std::string text;
    TextFormat::AppendShortest(
        text, static_cast<std::conditional_t<std::is_same_v<T, float>, float, double>>(key));
    return text;
  } else {
    static_assert(
        requires(std::ostream & out) { out << key; },
        "a key needs a text form: string-like, numeric or printable with <<");
    std::ostringstream out;
    out << key;
    return out.str();
  }
}

}  // namespace stilts
