// The host the fuzz targets run in: made once, silent, with an in-memory store
// and every component registered, so inputs never touch the disk or the terminal.
#pragma once

#include <memory>

#include "app/Components.h"
#include "platform/core/Runtime.h"
#include "platform/services/Log.h"
#include "platform/services/Store.h"

namespace stilts::fuzz {

inline platform::Runtime& FuzzRuntime() {
  static std::unique_ptr<platform::Runtime> runtime = [] {
    platform::Log::SetEcho(false);
    platform::Log::SetSinkLimit(0);
    platform::Store::OpenInMemory();
    stilts::RegisterAllComponents();
    return std::make_unique<platform::Runtime>();
  }();
  return *runtime;
}

}  // namespace stilts::fuzz
