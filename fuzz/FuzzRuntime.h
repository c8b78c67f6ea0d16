// The host the fuzz targets run in: made once, silent, with an in-memory store
// and every component registered, so inputs never touch the disk or the terminal.
#pragma once

#include "app/Components.h"
#include "host/Host.h"
#include "platform/core/Runtime.h"

namespace stilts::fuzz {

inline platform::Runtime& FuzzRuntime() {
  static Host host([] {
    HostSettings s;
    s.logLines = 0;
    s.registerTypes = RegisterAllComponents;
    return s;
  }());
  return host.Rt();
}

}  // namespace stilts::fuzz
