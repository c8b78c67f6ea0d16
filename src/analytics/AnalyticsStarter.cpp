#include "analytics/AnalyticsStarter.h"

#include <nlohmann/json.hpp>

#include "platform/core/Runtime.h"
#include "platform/services/BoundedFile.h"
#include "platform/services/JsonLimits.h"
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
  BoundedFile::Result in = BoundedFile::Read(
      platform::Runtime::Current().ContentDir() / "config.json", BoundedFile::kSettingsLimit);
  if (in.status == BoundedFile::Status::Missing) {
    if (!quiet) platform::Log::Warning("config.json: not found, analytics starts without a key");
    return out;
  }
  if (in.status != BoundedFile::Status::Ok || !platform::JsonLimits::Check(in.text).empty()) {
    if (!quiet)
      platform::Log::Warning(
          "config.json: " + (in.problem.empty() ? std::string("too deeply nested") : in.problem) +
          ", analytics starts without a key");
    return out;
  }
  out.read = true;
  try {
    auto root = nlohmann::json::parse(in.text);
    if (root.is_object() && root.contains("analytics")) out.analytics = root["analytics"];
  } catch (const std::exception&) {
    // No detail: the text around a parse error may hold the key.
  }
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
