#include "sims/AdNetworkConfig.h"

#include <fstream>
#include <memory>
#include <stdexcept>

#include "platform/core/Runtime.h"
#include "platform/services/Log.h"

namespace platform {

namespace {

using Json = nlohmann::json;

std::unique_ptr<AdNetworkConfig>& Slot() {
  static std::unique_ptr<AdNetworkConfig> current;
  return current;
}

AdNetworkConfig::AdBehaviour ReadBehaviour(const Json& j, AdNetworkConfig::AdBehaviour b) {
  if (!j.is_object()) return b;
  b.loadSeconds = j.value("loadSeconds", b.loadSeconds);
  b.fill = j.value("fill", b.fill);
  b.failMessage = j.value("failMessage", b.failMessage);
  b.showSeconds = j.value("showSeconds", b.showSeconds);
  if (j.contains("outcome")) {
    const std::string name = j.at("outcome").get<std::string>();
    auto o = AdOutcomeFromName(name);
    if (!o) throw std::invalid_argument("unknown ad outcome \"" + name + "\"");
    b.outcome = *o;
  }
  if (b.loadSeconds < 0 || b.showSeconds < 0)
    throw std::invalid_argument("ad times must not be negative");
  return b;
}

std::string ReadText(const Json& j, const char* key) {
  return j.is_object() && j.contains(key) ? j.at(key).get<std::string>() : std::string();
}

}  // namespace

const AdNetworkConfig::AdBehaviour& AdNetworkConfig::PlacementNetwork::Behaviour(
    const std::string& placementId) const {
  static const AdBehaviour fallback{};
  auto it = placements.find(placementId);
  return it == placements.end() ? fallback : it->second;
}

AdNetworkConfig AdNetworkConfig::FromJson(const Json& ads) {
  AdNetworkConfig c;
  if (!ads.is_object()) throw std::invalid_argument("\"ads\" must be an object");
  const Json empty = Json::object();
  const Json& u = ads.contains("unitNetwork") ? ads.at("unitNetwork") : empty;
  c.unit.appId = ReadText(u, "appId");
  c.unit.interstitialAdUnitId = ReadText(u, "interstitialAdUnitId");
  c.unit.rewardAdUnitId = ReadText(u, "rewardAdUnitId");
  if (u.contains("simulation")) {
    const Json& s = u.at("simulation");
    c.unit.interstitial = ReadBehaviour(s.value("interstitial", empty), c.unit.interstitial);
    c.unit.rewardedVideo = ReadBehaviour(s.value("rewardedVideo", empty), c.unit.rewardedVideo);
    c.unit.rewardType = s.value("rewardType", c.unit.rewardType);
    c.unit.rewardAmount = s.value("rewardAmount", c.unit.rewardAmount);
  }
  const Json& p = ads.contains("placementNetwork") ? ads.at("placementNetwork") : empty;
  c.placement.gameId = ReadText(p, "gameId");
  if (p.contains("simulation")) {
    const Json& s = p.at("simulation");
    c.placement.supported = s.value("supported", c.placement.supported);
    c.placement.defaultPlacement = s.value("defaultPlacement", c.placement.defaultPlacement);
    c.placement.retrySeconds = s.value("retrySeconds", c.placement.retrySeconds);
    if (s.contains("placements")) {
      for (const auto& [name, b] : s.at("placements").items())
        c.placement.placements[name] = ReadBehaviour(b, AdBehaviour{});
    }
  }
  if (c.placement.retrySeconds < 0)
    throw std::invalid_argument("retrySeconds must not be negative");
  return c;
}

std::filesystem::path AdNetworkConfig::ConfigPath() {
  std::filesystem::path dir;
  if (Runtime::Exists()) dir = Runtime::Current().ContentDir();
  return dir / "config.json";
}

const AdNetworkConfig& AdNetworkConfig::Current() {
  auto& slot = Slot();
  if (slot) return *slot;
  slot = std::make_unique<AdNetworkConfig>();
  const auto path = ConfigPath();
  std::ifstream in(path);
  if (!in) {
    Log::Warning("config.json: not found, ad networks use default settings");
    return *slot;
  }
  try {
    Json root = Json::parse(in);
    *slot = FromJson(root.at("ads"));
  } catch (const nlohmann::json::parse_error& e) {
    // Only the place: the text around it may hold an identifier.
    Log::Warning("config.json: not valid JSON at byte " + std::to_string(e.byte) +
                 ", ad networks use default settings");
  } catch (const std::exception& e) {
    // The message names the place, not the values: identifiers stay out of the log.
    Log::Warning(std::string("config.json: ad settings unreadable (") + e.what() +
                 "), ad networks use default settings");
  }
  return *slot;
}

void AdNetworkConfig::SetCurrent(AdNetworkConfig config) {
  Slot() = std::make_unique<AdNetworkConfig>(std::move(config));
}

void AdNetworkConfig::Reload() {
  Slot().reset();
}

}  // namespace platform
