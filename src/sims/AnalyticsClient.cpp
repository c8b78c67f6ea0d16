/*
 * Simulates an analytics client that records each start in one shared state and logs the result,
 * sending nothing. Start stores what it was given even when the key is malformed; validity only
 * decides which message is logged.
 */
#include "sims/AnalyticsClient.h"

#include <algorithm>

#include "platform/services/Log.h"

namespace platform {

namespace {
struct ClientState {
  int starts = 0;
  bool logEnabled = true;
  std::string appKey;
  std::string channel;
};
ClientState& S() {
  static ClientState s;
  return s;
}
}  // namespace

void AnalyticsClient::Start(const std::string& appKey, const std::string& channel) {
  auto& s = S();
  ++s.starts;
  s.appKey = appKey;
  s.channel = channel;
  // Returns only after the count, key and channel are stored, so StartCount and Started also work
  // with logging off.
  if (!s.logEnabled) return;
  if (IsValidAppKey(appKey))
    Log::Info("Analytics: session started, channel " + channel);
  else
    Log::Warning("Analytics: the application key is not valid, nothing will be reported");
}

void AnalyticsClient::SetLogEnabled(bool enabled) {
  S().logEnabled = enabled;
}

bool AnalyticsClient::LogEnabled() {
  return S().logEnabled;
}

int AnalyticsClient::StartCount() {
  return S().starts;
}

bool AnalyticsClient::Started() {
  return S().starts > 0;
}

const std::string& AnalyticsClient::AppKey() {
  return S().appKey;
}

const std::string& AnalyticsClient::Channel() {
  return S().channel;
}

// Accepts exactly 24 lower-case hexadecimal digits; a capital A to F fails.
bool AnalyticsClient::IsValidAppKey(const std::string& appKey) {
  return appKey.size() == 24 && std::all_of(appKey.begin(), appKey.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

void AnalyticsClient::Reset() {
  // A fresh state also turns logging back on.
  S() = ClientState{};
}

}  // namespace platform
