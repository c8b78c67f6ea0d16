// Settings of the two simulated ad networks: the game's identifiers at each
// network and how the simulation behaves (latency, fill, how a shown ad ends).
// Read from the "ads" object of content/config.json; the identifiers are
// never written to the log.
#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "sims/AdOutcome.h"

namespace platform {

class AdNetworkConfig {
 public:
  // Behaviour of one kind of ad (or one placement).
  struct AdBehaviour {
    double loadSeconds = 1.0;  // unscaled real time from a load request to its result
    bool fill = true;          // false: every load fails with failMessage
    std::string failMessage = "No fill";
    AdOutcome outcome = AdOutcome::Finished;
    double showSeconds = 5.0;  // how long a shown ad stays on screen before it ends itself
  };

  // The shape of the ad-unit network's identifiers: the publisher prefix, the
  // publisher number, then a separator and the application or ad-unit number.
  struct IdentifierForm {
    std::string prefix;
    int publisherDigits = 16;
    std::string appSeparator = ".";
    std::string unitSeparator = ":";
    int numberDigits = 10;
    bool IsAppId(const std::string& id) const;
    bool IsAdUnitId(const std::string& id) const;
  };

  struct UnitNetwork {
    IdentifierForm identifierForm;
    std::string appId;
    std::string interstitialAdUnitId;
    std::string rewardAdUnitId;
    AdBehaviour interstitial;
    AdBehaviour rewardedVideo;
    std::string rewardType = "coins";
    double rewardAmount = 10;
  };

  struct PlacementNetwork {
    std::string gameId;
    bool supported = true;
    std::string defaultPlacement = "video";  // serves interstitials
    double retrySeconds = 5.0;               // after a failed load the library tries again
    std::map<std::string, AdBehaviour> placements;
    const AdBehaviour& Behaviour(const std::string& placementId) const;
  };

  UnitNetwork unit;
  PlacementNetwork placement;

  // Throws nlohmann::json::exception or std::invalid_argument on a bad value.
  static AdNetworkConfig FromJson(const nlohmann::json& ads);

  // The settings in use: read from the file the simulations were started with
  // (SimSettings::configFile) the first time they are asked for. A missing or
  // bad file logs a warning and uses defaults.
  static const AdNetworkConfig& Current();
  static void SetCurrent(AdNetworkConfig config);
  // Forget the settings in use, so the next Current() reads the file again.
  static void Reload();
  static std::filesystem::path ConfigPath();
};

}  // namespace platform
