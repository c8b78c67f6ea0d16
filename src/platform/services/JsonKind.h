// Names a JSON value's kind the way the error messages say it:
// "expected a number, found a string".
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace platform {

class JsonKind {
 public:
  static std::string Of(const nlohmann::json& j);
};

}  // namespace platform
