#include "sims/UnitAdClient.h"

#include <cctype>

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
  static const std::string prefix = "ca-app-pub-";
  if (id.size() != prefix.size() + 16 + 1 + 10 || id.compare(0, prefix.size(), prefix) != 0)
    return false;
  for (size_t i = prefix.size(); i < id.size(); ++i) {
    const bool sep = i == prefix.size() + 16;
    if (sep ? id[i] != '/' : !std::isdigit(static_cast<unsigned char>(id[i]))) return false;
  }
  return true;
}

void UnitAdClient::Reset() {
  auto& s = S();
  s.initialized = false;
  s.calls = 0;
  ++s.generation;
}

}  // namespace platform
