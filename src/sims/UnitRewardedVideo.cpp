/*
 * Loads and shows rewarded videos through one shared object that is used again for each video.
 * LoadAd posts a result that sets loaded_, Show spends it and opens the display, and the closing
 * callback queues the reward, if earned, and then the close. The object outlives a reset, so its
 * events are matched by generation_ and not by lifetime.
 */
#include "sims/UnitRewardedVideo.h"

#include "sims/AdDisplay.h"
#include "sims/AdNetworkConfig.h"
#include "sims/AdNetworkPump.h"
#include "sims/UnitAdClient.h"

namespace platform {

namespace {

// Queues a call of one event slot; dropped if the object was reset since.
template <class Slot, class... Args>
void Raise(unsigned generation, Slot slot, Args... args) {
  AdNetworkPump::Post(0, [generation, slot, args...] {
    if (UnitRewardedVideo::Instance().Generation() != generation) return;
    // Read when the event runs, so a slot changed since then is called in its new form. The copy
    // lets a handler replace its own slot.
    auto handler = UnitRewardedVideo::Instance().*slot;
    if (handler) handler(args...);
  });
}

}  // namespace

UnitRewardedVideo& UnitRewardedVideo::Instance() {
  static UnitRewardedVideo video;
  return video;
}

void UnitRewardedVideo::LoadAd(const UnitAdRequest& /*request*/, const std::string& adUnitId) {
  ++loadCalls_;
  const auto& b = AdNetworkConfig::Current().unit.rewardedVideo;
  const bool valid = UnitAdClient::IsValidAdUnitId(adUnitId);
  const bool fill = valid && b.fill;
  const std::string message = valid ? b.failMessage : "Invalid ad unit id";
  const unsigned gen = generation_;
  // loading_ tells whether loadEvent_ still names a waiting event; the result clears it, so a
  // finished event is not cancelled.
  if (loading_) AdNetworkPump::Cancel(loadEvent_);
  loading_ = true;
  loadEvent_ = AdNetworkPump::Post(b.loadSeconds, [gen, fill, message] {
    auto& v = Instance();
    if (v.generation_ != gen) return;
    // Cleared before the handlers, so one of them may call LoadAd at once.
    v.loading_ = false;
    // A failed load leaves loaded_ alone: a video loaded earlier can still be shown.
    if (fill) {
      v.loaded_ = true;
      if (auto h = v.OnAdLoaded) h();
    } else if (auto h = v.OnAdFailedToLoad) {
      h(message);
    }
  });
}

void UnitRewardedVideo::Show() {
  if (!loaded_) {
    Raise(generation_, &UnitRewardedVideo::OnAdFailedToShow, std::string("Ad not ready"));
    return;
  }
  // A failed show or a busy display also uses up the video, and LoadAd must be called again.
  loaded_ = false;
  const auto& cfg = AdNetworkConfig::Current().unit;
  const auto& b = cfg.rewardedVideo;
  if (b.outcome == AdOutcome::Failed) {
    Raise(generation_, &UnitRewardedVideo::OnAdFailedToShow, std::string("Ad failed to show"));
    return;
  }
  const unsigned gen = generation_;
  const AdOutcome outcome = b.outcome;
  // The reward is fixed when the show starts; a settings reload during the video does not change
  // it.
  const std::string type = cfg.rewardType;
  const double amount = cfg.rewardAmount;
  const bool opened =
      AdDisplay::Open({"Unit network", "Rewarded video", b.showSeconds, 0},
                      [gen, outcome, type, amount](bool watchedToEnd) {
                        // Tapping through is not skipping: a video watched to the
                        // end pays, as on the placement network.
                        if (watchedToEnd && (outcome == AdOutcome::Finished ||
                                             outcome == AdOutcome::LeftApplication))
                          Raise(gen, &UnitRewardedVideo::OnAdRewarded, type, amount);
                        Raise(gen, &UnitRewardedVideo::OnAdClosed);
                      });
  if (!opened) {
    Raise(generation_, &UnitRewardedVideo::OnAdFailedToShow,
          std::string("Another ad is on screen"));
    return;
  }
  Raise(generation_, &UnitRewardedVideo::OnAdOpening);
  Raise(generation_, &UnitRewardedVideo::OnAdStarted);
  if (outcome == AdOutcome::LeftApplication)
    Raise(generation_, &UnitRewardedVideo::OnAdLeavingApplication);
}

void UnitRewardedVideo::Reset() {
  OnAdLoaded = nullptr;
  OnAdFailedToLoad = nullptr;
  OnAdOpening = nullptr;
  OnAdStarted = nullptr;
  OnAdRewarded = nullptr;
  OnAdClosed = nullptr;
  OnAdLeavingApplication = nullptr;
  OnAdFailedToShow = nullptr;
  // Only the load is cancelled by its event number; other queued events are stopped by the raised
  // generation_.
  if (loading_) AdNetworkPump::Cancel(loadEvent_);
  loading_ = false;
  loaded_ = false;
  loadCalls_ = 0;
  ++generation_;
}

}  // namespace platform
