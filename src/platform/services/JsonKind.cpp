/*
 * Turns the type of a parsed JSON value into words for messages, with all three number types
 * sharing one wording.
 */
#include "platform/services/JsonKind.h"

namespace platform {

std::string JsonKind::Of(const nlohmann::json& j) {
  using T = nlohmann::json::value_t;
  switch (j.type()) {
    case T::null:
      return "null";
    case T::boolean:
      return "true or false";
    case T::number_integer:
    case T::number_unsigned:
    case T::number_float:
      return "a number";
    case T::string:
      return "a string";
    case T::array:
      return "a list";
    case T::object:
      return "an object";
    // Covers the library's binary and discarded types.
    default:
      return "something else";
  }
}

}  // namespace platform
