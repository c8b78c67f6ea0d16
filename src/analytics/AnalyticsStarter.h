// Starts the analytics service once per run, with the game's application key
// and its distribution channel (both content/config.json, "analytics"). The
// game sends no events.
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
  // The channel when config.json names none: a neutral name of our own, as
  // every identifier of an outside service is.
  static constexpr const char* kDefaultChannel = "storefront";

  void Start() override;

  // The key from <content>/config.json ("analytics"/"appKey"); empty when unreadable.
  static std::string AppKey();
  // "analytics"/"channel" of the same file; kDefaultChannel when it has none.
  static std::string Channel();

  static void Describe(platform::ComponentType<AnalyticsStarter>& t);
};

}  // namespace stilts
