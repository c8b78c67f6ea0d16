// The host object: it owns the process-wide state of the engine and of the
// simulated outside services (store, time, clock, device, input, random
// source, log, tweens, sound voices, object table, component registry and
// scene-file generators, ad and analytics simulations, the runtime) and alone knows how to start and reset them. The
// program, the test harness, the benchmarks and the fuzz targets each make one;
// two hosts in a row start from the same state. One exists at a time.
//
// Stands on every platform folder and on src/sims; knows nothing of the game,
// whose component types come in through HostSettings::registerTypes.
#pragma once

#include <memory>

#include "host/HostSettings.h"
#include "platform/core/Runtime.h"

namespace stilts {

class Host {
 public:
  explicit Host(HostSettings settings = {});
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  platform::Runtime& Rt() { return *runtime_; }
  const HostSettings& Settings() const { return settings_; }

  // Puts every piece of process-wide state back as a fresh process has it
  // (called when a host starts and when it ends).
  static void ResetProcessState();

 private:
  void Start();

  HostSettings settings_;
  std::unique_ptr<platform::Runtime> runtime_;
};

}  // namespace stilts
