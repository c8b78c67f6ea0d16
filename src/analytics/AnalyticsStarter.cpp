#include "analytics/AnalyticsStarter.h"

#include <nlohmann/json.hpp>

#include "platform/core/Runtime.h"
#include "platform/services/BoundedFile.h"
#include "platform/services/ContentFile.h"
#include "platform/services/Log.h"
#include "sims/AnalyticsClient.h"

namespace stilts {

bool AnalyticsStarter::IsInit = false;

void AnalyticsStarter::Start() {
  if (IsInit) return;
  IsInit = true;
  platform::Log::Info("Start analytics service AnalyticsClient");
  platform::AnalyticsClient::Start(AppKey(), Channel());
  platform::AnalyticsClient::SetLogEnabled(false);
}

namespace {

struct Settings {
  bool read = false;         // the file was there and could be read
  nlohmann::json analytics;  // its "analytics" object; null when it has none or is not JSON
};

// The "analytics" settings of <content>/config.json, with a warning (unless
// quiet) when the file cannot be read at all.
Settings AnalyticsSettings(bool quiet) {
  Settings out;
  if (!platform::Runtime::Exists()) return out;
  using platform::BoundedFile;
  const platform::ContentFile::Parsed in = platform::ContentFile::ReadJson(
      platform::Runtime::Current().ContentDir() / "config.json", BoundedFile::kSettingsLimit);
  if (in.file->status == BoundedFile::Status::Missing) {
    if (!quiet) platform::Log::Warning("config.json: not found, analytics starts without a key");
    return out;
  }
  if (in.file->status != BoundedFile::Status::Ok || !in.limits.empty()) {
    if (!quiet)
      platform::Log::Warning(
          "config.json: " +
          (in.file->problem.empty() ? std::string("too deeply nested") : in.file->problem) +
          ", analytics starts without a key");
    return out;
  }
  out.read = true;
  // No detail when it is not JSON: the text around a parse error may hold the key.
  if (in.json && in.json->is_object() && in.json->contains("analytics"))
    out.analytics = (*in.json)["analytics"];
  return out;
}

// A non-empty string member of the analytics settings, or nothing.
std::string StringOf(const nlohmann::json& analytics, const char* key) {
  if (!analytics.is_object() || !analytics.contains(key) || !analytics[key].is_string()) return {};
  return analytics[key].get<std::string>();
}

}  // namespace

std::string AnalyticsStarter::AppKey() {
  Settings s = AnalyticsSettings(false);
  if (!s.read) return {};
  if (s.analytics.is_object() && s.analytics.contains("appKey") &&
      s.analytics["appKey"].is_string())
    return s.analytics["appKey"].get<std::string>();
  platform::Log::Warning("config.json: no readable analytics key, analytics starts without one");
  return {};
}

std::string AnalyticsStarter::Channel() {
  std::string channel = StringOf(AnalyticsSettings(true).analytics, "channel");
  return channel.empty() ? kDefaultChannel : channel;
}

void AnalyticsStarter::Describe(platform::ComponentType<AnalyticsStarter>& /*t*/) {}

}  // namespace stilts
