// Linked into the game's test programs: harnesses there know every component.
#include "app/Components.h"
#include "support/Harness.h"

namespace {
const bool kHooked = [] {
  stilts::test::Harness::RegistrationHook() = stilts::RegisterAllComponents;
  return true;
}();
}  // namespace
