#include "analytics/AnalyticsStarter.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/Runtime.h"
#include "platform/services/Log.h"
#include "sims/AnalyticsClient.h"

namespace stilts {

bool AnalyticsStarter::IsInit = false;

void AnalyticsStarter::Start() {
  if (IsInit) return;
  IsInit = true;
  platform::Log::Info("Start analytics service AnalyticsClient");
  platform::AnalyticsClient::Start(AppKey(), Channel);
  platform::AnalyticsClient::SetLogEnabled(false);
}

std::string AnalyticsStarter::AppKey() {
  if (!platform::Runtime::Exists()) return {};
  std::ifstream in(platform::Runtime::Current().ContentDir() / "config.json");
  if (!in) {
    platform::Log::Warning("config.json: not found, analytics starts without a key");
    return {};
  }
  try {
    const auto root = nlohmann::json::parse(in);
    return root.at("analytics").at("appKey").get<std::string>();
  } catch (const std::exception&) {
    // No detail: the text around a parse error may hold the key.
    platform::Log::Warning("config.json: no readable analytics key, analytics starts without one");
    return {};
  }
}

void AnalyticsStarter::Describe(platform::ComponentType<AnalyticsStarter>& /*t*/) {}

}  // namespace stilts
