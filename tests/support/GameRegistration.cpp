// Linked into the game's test programs: harnesses there know every component.
#include "app/Components.h"
#include "support/Harness.h"

namespace {
const bool kHooked = [] {
  stilts::test::Harness::RegistrationHook() = [] {
    // RegisterAllComponents also registers the host's; registering twice just
    // replaces the entries with equal ones.
    stilts::RegisterAllComponents();
  };
  return true;
}();
}  // namespace
