// Starts the analytics service once per run, with the game's application key
// (content/config.json) and the channel "Google". The game sends no events.
#pragma once

#include <string>

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Component.h"

namespace stilts {

class AnalyticsStarter : public platform::Component {
 public:
  static bool IsInit;
  // Static fields as a session starts with them (called by the host).
  static void ResetStatics() { IsInit = false; }
  static constexpr const char* Channel = "Google";

  void Start() override;

  // The key from <content>/config.json ("analytics"/"appKey"); empty when unreadable.
  static std::string AppKey();

  static void Describe(platform::ComponentType<AnalyticsStarter>& t);
};

}  // namespace stilts
