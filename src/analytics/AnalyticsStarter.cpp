/*
 * Starts the analytics client from the first component whose Start runs, with a key read from the
 * settings file. AppKey turns a missing, refused or unreadable file into an empty key, so a bad
 * file costs a warning and not the start.
 */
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
  // Set before the key is read, so a start with an empty key is not tried again.
  IsInit = true;
  platform::Log::Info("Start analytics service AnalyticsClient");
  platform::AnalyticsClient::Start(AppKey(), Channel);
  platform::AnalyticsClient::SetLogEnabled(false);
}

std::string AnalyticsStarter::AppKey() {
  if (!platform::Runtime::Exists()) return {};
  using platform::BoundedFile;
  BoundedFile::Result in = BoundedFile::Read(
      platform::Runtime::Current().ContentDir() / "config.json", BoundedFile::kSettingsLimit);
  if (in.status == BoundedFile::Status::Missing) {
    platform::Log::Warning("config.json: not found, analytics starts without a key");
    return {};
  }
  // The nesting check runs before the parser sees the text. A refusal without a problem text is
  // reported as too deep nesting.
  if (in.status != BoundedFile::Status::Ok || !platform::JsonLimits::Check(in.text).empty()) {
    platform::Log::Warning(
        "config.json: " + (in.problem.empty() ? std::string("too deeply nested") : in.problem) +
        ", analytics starts without a key");
    return {};
  }
  try {
    const auto root = nlohmann::json::parse(in.text);
    // at throws on a missing name and get on a value that is not a string; both are caught below
    // with parse errors.
    return root.at("analytics").at("appKey").get<std::string>();
  } catch (const std::exception&) {
    // No detail: the text around a parse error may hold the key.
    platform::Log::Warning("config.json: no readable analytics key, analytics starts without one");
    return {};
  }
}

void AnalyticsStarter::Describe(platform::ComponentType<AnalyticsStarter>& /*t*/) {}

}  // namespace stilts
