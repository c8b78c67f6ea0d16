/*
 * Turns the "ads" object of the settings file into one checked AdNetworkConfig and holds the one
 * in use for the whole process. The first Current() reads the file that the simulations were
 * started with, passes the parsed JSON through FromJson and keeps the result; later calls return
 * the same object until SetCurrent replaces it or Reload drops it. Values left out keep the
 * defaults of the structs, while a bad value throws inside FromJson, which Current() turns into a
 * warning and a fully default configuration.
 */
#include "sims/AdNetworkConfig.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "platform/services/BoundedFile.h"
#include "platform/services/ContentFile.h"
#include "platform/services/Log.h"
#include "sims/Simulations.h"

namespace platform {

namespace {

using Json = nlohmann::json;

// A null slot means the settings have not been asked for yet, or were dropped by Reload.
std::unique_ptr<AdNetworkConfig>& Slot() {
  static std::unique_ptr<AdNetworkConfig> current;
  return current;
}

// Times in the settings: a simulated ad loads and shows within minutes, so a
// larger (or infinite) value is a mistake, not a wish to wait for ever.
constexpr double kMaxAdSeconds = 600;
constexpr double kMaxRetrySeconds = 3600;
constexpr double kMaxRewardAmount = 1000000;

// Both ends are allowed: 600 passes a limit of 600, 600.5 throws. The finite test is needed
// because NaN compares false with both bounds and would slip through.
void CheckRange(double v, double max, const char* name) {
  if (!std::isfinite(v) || v < 0 || v > max)
    throw std::invalid_argument(std::string(name) + " must be from 0 to " +
                                std::to_string(static_cast<long>(max)));
}

// Takes the starting values in b and overwrites just the keys that are present. A j that is not an
// object leaves b as it was; a key of the wrong type throws.
AdNetworkConfig::AdBehaviour ReadBehaviour(const Json& j, AdNetworkConfig::AdBehaviour b) {
  if (!j.is_object()) return b;
  b.loadSeconds = j.value("loadSeconds", b.loadSeconds);
  b.fill = j.value("fill", b.fill);
  b.failMessage = j.value("failMessage", b.failMessage);
  b.showSeconds = j.value("showSeconds", b.showSeconds);
  if (j.contains("outcome")) {
    // An unknown name throws instead of keeping the default, so a misspelt outcome cannot pass for
    // a finished ad.
    const std::string name = j.at("outcome").get<std::string>();
    auto o = AdOutcomeFromName(name);
    if (!o) throw std::invalid_argument("unknown ad outcome \"" + name + "\"");
    b.outcome = *o;
  }
  CheckRange(b.loadSeconds, kMaxAdSeconds, "loadSeconds");
  CheckRange(b.showSeconds, kMaxAdSeconds, "showSeconds");
  return b;
}

std::string ReadText(const Json& j, const char* key) {
  return j.is_object() && j.contains(key) ? j.at(key).get<std::string>() : std::string();
}

// A count of digits: a whole number from 1 to 64, checked before it is
// narrowed (4294967312 must not wrap round to 16).
int ReadDigitCount(const Json& j, const char* key, int current) {
  if (!j.contains(key)) return current;
  const Json& v = j.at(key);
  bool ok = false;
  int64_t n = 0;
  // Unsigned must be tested first, because is_number_integer() is also true for unsigned values.
  // 4294967312 fails the limit here and leaves n at 0; a parsed -3 takes the signed branch and
  // fails n < 1. Fractions and strings match neither branch, so ok stays false.
  if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    ok = u <= 64;
    n = static_cast<int64_t>(ok ? u : 0);
  } else if (v.is_number_integer()) {
    n = v.get<int64_t>();
    ok = true;
  }
  if (!ok || n < 1 || n > 64)
    throw std::invalid_argument(std::string("identifier digit counts must be whole numbers from 1 "
                                            "to 64 (") +
                                key + ")");
  return static_cast<int>(n);
}

AdNetworkConfig::IdentifierForm ReadForm(const Json& j, AdNetworkConfig::IdentifierForm f) {
  if (!j.is_object()) throw std::invalid_argument("\"identifierForm\" must be an object");
  f.prefix = j.value("prefix", f.prefix);
  f.publisherDigits = ReadDigitCount(j, "publisherDigits", f.publisherDigits);
  f.appSeparator = j.value("appSeparator", f.appSeparator);
  f.unitSeparator = j.value("unitSeparator", f.unitSeparator);
  f.numberDigits = ReadDigitCount(j, "numberDigits", f.numberDigits);
  // The separator is all that tells an application identifier from an ad-unit one, so neither may
  // be empty. An empty prefix is accepted.
  if (f.appSeparator.empty() || f.unitSeparator.empty())
    throw std::invalid_argument("identifier separators must not be empty");
  return f;
}

// The length test comes first so that the loop never reads past the end of s.
bool Digits(const std::string& s, size_t from, int count) {
  if (s.size() < from + static_cast<size_t>(count)) return false;
  for (size_t i = from; i < from + static_cast<size_t>(count); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// prefix, publisher digits, separator, number digits, and nothing else.
bool Matches(const AdNetworkConfig::IdentifierForm& f, const std::string& separator,
             const std::string& id) {
  // Offsets of the parts. With the default form (no prefix, 16 digits, a one-character separator,
  // 10 digits) pub is 0, sep 16 and num 17, so the identifier must be 27 characters long.
  const size_t pub = f.prefix.size();
  const size_t sep = pub + static_cast<size_t>(f.publisherDigits);
  const size_t num = sep + separator.size();
  // The exact length is checked first: it rules out trailing text and keeps the offsets below
  // inside the string, where compare() would otherwise throw.
  return id.size() == num + static_cast<size_t>(f.numberDigits) &&
         id.compare(0, pub, f.prefix) == 0 && Digits(id, pub, f.publisherDigits) &&
         id.compare(sep, separator.size(), separator) == 0 && Digits(id, num, f.numberDigits);
}

}  // namespace

bool AdNetworkConfig::IdentifierForm::IsAppId(const std::string& id) const {
  return Matches(*this, appSeparator, id);
}

bool AdNetworkConfig::IdentifierForm::IsAdUnitId(const std::string& id) const {
  return Matches(*this, unitSeparator, id);
}

// A placement that is not configured gets the default behaviour, not an error. The fallback is
// static so that the returned reference stays valid after the call.
const AdNetworkConfig::AdBehaviour& AdNetworkConfig::PlacementNetwork::Behaviour(
    const std::string& placementId) const {
  static const AdBehaviour fallback{};
  auto it = placements.find(placementId);
  return it == placements.end() ? fallback : it->second;
}

// Fills a local object and returns it after the last check, so a throw never hands the caller
// half-read settings.
AdNetworkConfig AdNetworkConfig::FromJson(const Json& ads) {
  AdNetworkConfig c;
  if (!ads.is_object()) throw std::invalid_argument("\"ads\" must be an object");
  // Stands in for absent sections. It must be a named object that lives to the end of the
  // function, since u and p may refer to it.
  const Json empty = Json::object();
  const Json& u = ads.contains("unitNetwork") ? ads.at("unitNetwork") : empty;
  if (u.contains("identifierForm"))
    c.unit.identifierForm = ReadForm(u.at("identifierForm"), c.unit.identifierForm);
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
      // Each placement starts from fresh defaults; keys it leaves out are not taken from another
      // placement.
      for (const auto& [name, b] : s.at("placements").items())
        c.placement.placements[name] = ReadBehaviour(b, AdBehaviour{});
    }
  }
  // Checked outside the blocks above, so the values are tested whether they were read or left at
  // their defaults.
  CheckRange(c.placement.retrySeconds, kMaxRetrySeconds, "retrySeconds");
  CheckRange(c.unit.rewardAmount, kMaxRewardAmount, "rewardAmount");
  return c;
}

std::filesystem::path AdNetworkConfig::ConfigPath() {
  return Simulations::Settings().configFile;
}

// The reference is good until SetCurrent or Reload destroys the object behind it, so callers
// should not keep it across those.
const AdNetworkConfig& AdNetworkConfig::Current() {
  auto& slot = Slot();
  if (slot) return *slot;
  // The slot gets defaults before the file is read. Each early return below then leaves usable
  // settings, and a bad file is read and warned about once, not on every call.
  slot = std::make_unique<AdNetworkConfig>();
  const ContentFile::Parsed in = ContentFile::ReadJson(ConfigPath(), BoundedFile::kSettingsLimit);
  if (in.file->status == BoundedFile::Status::Missing) {
    Log::Warning("config.json: not found, ad networks use default settings");
    return *slot;
  }
  if (in.file->status != BoundedFile::Status::Ok) {
    Log::Warning("config.json: " + in.file->problem + ", ad networks use default settings");
    return *slot;
  }
  if (!in.limits.empty()) {
    Log::Warning("config.json: " + in.limits + ", ad networks use default settings");
    return *slot;
  }
  if (!in.json) {
    // Only the place: the text around it may hold an identifier.
    Log::Warning("config.json: not valid JSON at byte " + std::to_string(in.invalidByte) +
                 ", ad networks use default settings");
    return *slot;
  }
  // A missing "ads" key throws here too. FromJson finishes before the assignment begins, so after
  // a throw the slot still holds plain defaults.
  try {
    *slot = FromJson(in.json->at("ads"));
  } catch (const std::exception& e) {
    // The message names the place, not the values: identifiers stay out of the log.
    Log::Warning(std::string("config.json: ad settings unreadable (") + e.what() +
                 "), ad networks use default settings");
  }
  return *slot;
}

// Fills the slot, so Current() does not go to the file until Reload empties it.
void AdNetworkConfig::SetCurrent(AdNetworkConfig config) {
  Slot() = std::make_unique<AdNetworkConfig>(std::move(config));
}

void AdNetworkConfig::Reload() {
  Slot().reset();
}

}  // namespace platform
