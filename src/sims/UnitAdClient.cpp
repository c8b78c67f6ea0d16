/*
 * Counts start requests and sets the initialized flag from a posted event, not inside Initialize.
 * Each call posts its own event, so several callbacks can wait at once; those queued before a
 * Reset are dropped uncalled.
 */
#include "sims/UnitAdClient.h"

#include "sims/AdNetworkConfig.h"
#include "sims/AdNetworkPump.h"

namespace platform {

namespace {
struct ClientState {
  bool initialized = false;
  int calls = 0;
  unsigned generation = 0;
};
ClientState& S() {
  static ClientState s;
  return s;
}
}  // namespace

void UnitAdClient::Initialize(std::function<void()> onComplete) {
  auto& s = S();
  ++s.calls;
  const unsigned gen = s.generation;
  AdNetworkPump::Post(0, [gen, onComplete = std::move(onComplete)] {
    if (S().generation != gen) return;
    // Set before the callback, so onComplete already sees the client as initialized.
    S().initialized = true;
    if (onComplete) onComplete();
  });
}

bool UnitAdClient::IsInitialized() {
  return S().initialized;
}

int UnitAdClient::InitializeCalls() {
  return S().calls;
}

bool UnitAdClient::IsValidAdUnitId(const std::string& id) {
  return AdNetworkConfig::Current().unit.identifierForm.IsAdUnitId(id);
}

void UnitAdClient::Reset() {
  auto& s = S();
  s.initialized = false;
  s.calls = 0;
  ++s.generation;
}

}  // namespace platform
