/*
 * Keeps ads loaded for a set of named placements and plays them through AdDisplay, with all state
 * in one function-local static. Initialize starts a load for each configured placement; a finished
 * load marks it ready, Show spends that mark, and the end of the ad or a failed load starts the
 * next load. Listeners hear of this from events posted to AdNetworkPump, not from inside Show or
 * Initialize. Queued events carry the generation they were made in, so those from before a Reset
 * do nothing.
 */
#include "sims/PlacementAdClient.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

#include "sims/AdDisplay.h"
#include "sims/AdNetworkConfig.h"
#include "sims/AdNetworkPump.h"

namespace platform {

namespace {

struct ClientState {
  std::vector<IPlacementAdListener*> listeners;
  bool initialized = false;
  bool testMode = false;
  // True means loaded and not yet shown. A name without an entry counts as not ready.
  std::map<std::string, bool> ready;
  unsigned generation = 0;  // moves on at Reset: queued events of an older run are dropped
};

ClientState& S() {
  static ClientState s;
  return s;
}

// Calls fn(listener) for every listener, now; only from inside a pump event.
// It walks a copy, as a handler may remove itself; the copies are kept, one per
// depth of nested events, so a steady game allocates nothing here.
std::vector<std::vector<IPlacementAdListener*>>& NotifyCopies() {
  static std::vector<std::vector<IPlacementAdListener*>> copies;
  return copies;
}

// Room for the copies of a few nested events, made before play (the first
// event would otherwise grow them in a running frame).
void ReserveNotifyCopies() {
  auto& copies = NotifyCopies();
  if (!copies.empty()) return;
  copies.resize(4);
  for (auto& c : copies) c.reserve(16);
}

// The depth picks a separate copy for each nested call, so an event raised inside a handler does
// not overwrite the list being walked. copies[d] is indexed anew at each step, because a nested
// emplace_back may move the inner vectors.
template <class F>
void Notify(F fn) {
  auto& copies = NotifyCopies();
  static size_t depth = 0;
  const size_t d = depth;
  if (copies.size() <= d) copies.emplace_back();
  copies[d] = S().listeners;
  ++depth;
  for (size_t i = 0; i < copies[d].size(); ++i) {
    IPlacementAdListener* l = copies[d][i];
    // A listener removed by an earlier handler of this round is still in the copy and is skipped
    // by this lookup. One added during the round is not in the copy and first hears the next
    // event.
    const auto& now = S().listeners;
    if (std::find(now.begin(), now.end(), l) != now.end()) fn(*l);
  }
  --depth;
}

// Queues fn(listener) for every listener registered when it runs.
template <class F>
void Raise(double delay, F fn) {
  const unsigned gen = S().generation;
  AdNetworkPump::Post(delay, [gen, fn] {
    if (S().generation == gen) Notify(fn);
  });
}

// Posts one load result after the delay plus the placement's own load time: a retry delay of 5 and
// a load time of 2 give a result after 7 seconds. A failure reports its error and posts the load
// again, so a placement without fill keeps trying.
void Load(const std::string& placementId, double delay) {
  const auto& cfg = AdNetworkConfig::Current().placement;
  const auto& b = cfg.Behaviour(placementId);
  const unsigned gen = S().generation;
  AdNetworkPump::Post(delay + b.loadSeconds, [gen, placementId] {
    auto& s = S();
    if (s.generation != gen) return;
    // Looked up again when the event runs: the fill answer is the one in force then, while the
    // load time was fixed when the event was queued.
    const auto& c = AdNetworkConfig::Current().placement;
    const auto& beh = c.Behaviour(placementId);
    if (beh.fill) {
      // Set before the listeners are told, so a handler may call Show from OnAdsReady.
      s.ready[placementId] = true;
      Notify([placementId](IPlacementAdListener& l) { l.OnAdsReady(placementId); });
    } else {
      const std::string message = beh.failMessage;
      Notify([message](IPlacementAdListener& l) { l.OnAdsDidError(message); });
      Load(placementId, c.retrySeconds);
    }
  });
}

// The default placement comes first and only once, even if the settings list it too: default A
// with placements A and B gives A, B.
std::vector<std::string> PlacementsToLoad() {
  const auto& cfg = AdNetworkConfig::Current().placement;
  std::vector<std::string> names{cfg.defaultPlacement};
  for (const auto& [name, b] : cfg.placements)
    if (name != cfg.defaultPlacement) names.push_back(name);
  return names;
}

}  // namespace

bool PlacementAdClient::IsSupported() {
  return AdNetworkConfig::Current().placement.supported;
}

void PlacementAdClient::AddListener(IPlacementAdListener* listener) {
  auto& ls = S().listeners;
  // Null and duplicates are ignored, so a listener added twice still gets an event once and one
  // removal is enough.
  if (listener && std::find(ls.begin(), ls.end(), listener) == ls.end()) ls.push_back(listener);
}

void PlacementAdClient::RemoveListener(IPlacementAdListener* listener) {
  auto& ls = S().listeners;
  ls.erase(std::remove(ls.begin(), ls.end(), listener), ls.end());
}

bool PlacementAdClient::IsValidGameId(const std::string& gameId) {
  // The cast matters: isdigit has undefined behaviour for a negative char value.
  return gameId.size() == 7 && std::all_of(gameId.begin(), gameId.end(), [](char c) {
           return std::isdigit(static_cast<unsigned char>(c)) != 0;
         });
}

// A bad identifier leaves the client uninitialized, so a later call with a valid one still starts
// it.
void PlacementAdClient::Initialize(const std::string& gameId, bool testMode) {
  auto& s = S();
  if (s.initialized || !IsSupported()) return;
  if (!IsValidGameId(gameId)) {
    Raise(0, [](IPlacementAdListener& l) {
      l.OnAdsDidError("Initialization failed: invalid game id");
    });
    return;
  }
  s.initialized = true;
  s.testMode = testMode;
  ReserveNotifyCopies();
  for (const auto& name : PlacementsToLoad()) {
    s.ready.emplace(name, false);  // known from the start: a finished load only flips it
    Load(name, 0);
  }
}

bool PlacementAdClient::IsInitialized() {
  return S().initialized;
}

bool PlacementAdClient::TestMode() {
  return S().testMode;
}

const std::string& PlacementAdClient::DefaultPlacement() {
  return AdNetworkConfig::Current().placement.defaultPlacement;
}

bool PlacementAdClient::IsReady() {
  return IsReady(DefaultPlacement());
}

bool PlacementAdClient::IsReady(const std::string& placementId) {
  auto& s = S();
  if (!s.initialized) return false;
  auto it = s.ready.find(placementId);
  // A find rather than operator[], so asking about an unknown name adds no entry.
  return it != s.ready.end() && it->second;
}

void PlacementAdClient::Show() {
  Show(DefaultPlacement());
}

void PlacementAdClient::Show(const std::string& placementId) {
  // Posts the error first and then a finish with Failed, so a listener waiting for the end of a
  // show also gets one for a show that never began.
  auto failed = [placementId](const std::string& message) {
    Raise(0, [message](IPlacementAdListener& l) { l.OnAdsDidError(message); });
    Raise(0, [placementId](IPlacementAdListener& l) {
      l.OnAdsDidFinish(placementId, PlacementShowResult::Failed);
    });
  };
  if (!S().initialized) return failed("Show failed: not initialized");
  if (!IsReady(placementId)) return failed("Show failed: placement not ready");
  // Spent before the outcome is known; the paths below load again or, if the display is busy, put
  // the mark back.
  S().ready[placementId] = false;
  const auto& b = AdNetworkConfig::Current().placement.Behaviour(placementId);
  if (b.outcome == AdOutcome::Failed) {
    failed("Show failed: ad could not be played");
    Load(placementId, 0);
    return;
  }
  const bool rewarded = placementId != DefaultPlacement();
  // Copied, as the callback runs later and should not depend on a reference into the settings.
  const AdOutcome outcome = b.outcome;
  const unsigned gen = S().generation;
  const bool opened = AdDisplay::Open(
      {"Placement network", rewarded ? "Rewarded video" : "Interstitial", b.showSeconds, 0},
      [placementId, outcome, gen](bool watchedToEnd) {
        if (S().generation != gen) return;
        // Leaving the application still counts as finished if the ad ran to its end; an ad closed
        // early is Skipped whatever outcome is configured.
        const bool finished = watchedToEnd && (outcome == AdOutcome::Finished ||
                                               outcome == AdOutcome::LeftApplication);
        const auto result = finished ? PlacementShowResult::Finished : PlacementShowResult::Skipped;
        Raise(0, [placementId, result](IPlacementAdListener& l) {
          l.OnAdsDidFinish(placementId, result);
        });
        // The next load starts when the ad closes, so the placement is not ready while its own ad
        // plays.
        Load(placementId, 0);
      });
  if (!opened) {
    S().ready[placementId] = true;  // still loaded: it was never played
    return failed("Show failed: another ad is on screen");
  }
  Raise(0, [placementId](IPlacementAdListener& l) { l.OnAdsDidStart(placementId); });
}

int PlacementAdClient::ListenerCount() {
  return static_cast<int>(S().listeners.size());
}

// Listeners are dropped too and must be added again. Raising the generation also disarms the
// closing callback of an ad opened earlier.
void PlacementAdClient::Reset() {
  auto& s = S();
  s.listeners.clear();
  s.initialized = false;
  s.testMode = false;
  s.ready.clear();
  ++s.generation;
}

}  // namespace platform
