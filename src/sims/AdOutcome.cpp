/*
 * Converts ad outcomes to and from their settings names, searching one table for both directions.
 */
#include "sims/AdOutcome.h"

#include <array>
#include <utility>

namespace platform {

namespace {
// A new outcome needs a row here and a larger array size; without the row, its name is not
// recognised.
constexpr std::array<std::pair<AdOutcome, std::string_view>, 5> kNames{{
    {AdOutcome::Finished, "finished"},
    {AdOutcome::Closed, "closed"},
    {AdOutcome::Skipped, "skipped"},
    {AdOutcome::Failed, "failed"},
    {AdOutcome::LeftApplication, "leftApplication"},
}};
}  // namespace

// The match is exact, so "Finished" with a capital gives nullopt.
std::optional<AdOutcome> AdOutcomeFromName(std::string_view name) {
  for (const auto& [o, n] : kNames)
    if (n == name) return o;
  return std::nullopt;
}

std::string_view AdOutcomeName(AdOutcome outcome) {
  for (const auto& [o, n] : kNames)
    if (o == outcome) return n;
  return "?";
}

}  // namespace platform
