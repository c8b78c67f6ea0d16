/*
 * Formats the result as one line of space-separated fields, without a newline at the end.
 */
#include "app/RunResult.h"

namespace stilts::app {

std::string RunResult::Line() const {
  return "result: " + outcome + " level=" + std::to_string(level) +
         " steps=" + std::to_string(steps) + " coins=" + std::to_string(coins) +
         " frames=" + std::to_string(frames);
}

}  // namespace stilts::app
