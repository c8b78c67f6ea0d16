/*
 * Takes one interstitial through load, show and close and reports to its owner's event slots. The
 * data sits in a shared State that queued events and the display's callback hold weakly; Destroy
 * clears the owner and lets the State go, so late events find nothing to call. LoadAd sets
 * loading, its event turns that into loaded, and Show turns loaded into shown.
 */
#include "sims/UnitInterstitial.h"

#include "sims/AdDisplay.h"
#include "sims/AdNetworkConfig.h"
#include "sims/AdNetworkPump.h"
#include "sims/UnitAdClient.h"

namespace platform {

struct UnitInterstitial::State {
  // Null once destroyed. Checked besides the weak pointer, as a running event can keep the State
  // alive for a moment after Destroy.
  UnitInterstitial* owner = nullptr;
  std::string adUnitId;
  bool loaded = false;
  bool loading = false;
  bool shown = false;  // an interstitial shows once
};

namespace {

int& Live() {
  static int n = 0;
  return n;
}
int& Created() {
  static int n = 0;
  return n;
}

// Queues a call of one event slot; dropped if the interstitial is destroyed by then.
template <class Slot, class... Args>
void Raise(const std::shared_ptr<UnitInterstitial::State>& state, Slot slot, Args... args) {
  std::weak_ptr<UnitInterstitial::State> weak = state;
  AdNetworkPump::Post(0, [weak, slot, args...] {
    auto s = weak.lock();
    if (!s || !s->owner) return;
    auto handler = s->owner->*slot;  // a copy: the handler may destroy the interstitial
    if (handler) handler(args...);
  });
}

}  // namespace

UnitInterstitial::UnitInterstitial(std::string adUnitId) : state_(std::make_shared<State>()) {
  state_->owner = this;
  state_->adUnitId = std::move(adUnitId);
  ++Live();
  ++Created();
}

UnitInterstitial::~UnitInterstitial() {
  Destroy();
}

void UnitInterstitial::LoadAd(const UnitAdRequest& /*request*/) {
  // After a failed load all three flags are false again, so the same object may retry.
  if (!state_ || state_->loading || state_->loaded || state_->shown) return;
  const auto& b = AdNetworkConfig::Current().unit.interstitial;
  state_->loading = true;
  std::weak_ptr<State> weak = state_;
  // Validity and fill are settled at the request, not when the event runs. An invalid identifier
  // still takes loadSeconds to fail.
  const bool valid = UnitAdClient::IsValidAdUnitId(state_->adUnitId);
  const bool fill = valid && b.fill;
  const std::string message = valid ? b.failMessage : "Invalid ad unit id";
  AdNetworkPump::Post(b.loadSeconds, [weak, fill, message] {
    auto s = weak.lock();
    if (!s || !s->owner) return;
    s->loading = false;
    s->loaded = fill;
    if (fill) {
      // h is a copy, so the running function survives a handler that destroys the interstitial.
      if (auto h = s->owner->OnAdLoaded) h();
    } else if (auto h = s->owner->OnAdFailedToLoad) {
      h(message);
    }
  });
}

bool UnitInterstitial::IsLoaded() const {
  return state_ && state_->loaded;
}

void UnitInterstitial::Show() {
  if (!state_) return;
  if (!state_->loaded) {
    Raise(state_, &UnitInterstitial::OnAdFailedToShow, std::string("Ad not ready"));
    return;
  }
  state_->loaded = false;
  // Stays set even if the show fails or the display is busy: LoadAd then refuses, and another ad
  // needs a new object.
  state_->shown = true;
  const auto& b = AdNetworkConfig::Current().unit.interstitial;
  if (b.outcome == AdOutcome::Failed) {
    Raise(state_, &UnitInterstitial::OnAdFailedToShow, std::string("Ad failed to show"));
    return;
  }
  std::weak_ptr<State> weak = state_;
  const bool opened =
      AdDisplay::Open({"Unit network", "Interstitial", b.showSeconds, 0}, [weak](bool) {
        if (auto s = weak.lock()) Raise(s, &UnitInterstitial::OnAdClosed);
      });
  if (!opened) {
    Raise(state_, &UnitInterstitial::OnAdFailedToShow, std::string("Another ad is on screen"));
    return;
  }
  Raise(state_, &UnitInterstitial::OnAdOpening);
  if (b.outcome == AdOutcome::LeftApplication)
    Raise(state_, &UnitInterstitial::OnAdLeavingApplication);
}

void UnitInterstitial::Destroy() {
  // Lets the destructor follow an explicit Destroy without lowering the live count twice.
  if (!state_) return;
  state_->owner = nullptr;
  state_.reset();
  --Live();
}

bool UnitInterstitial::IsDestroyed() const {
  return !state_;
}

int UnitInterstitial::LiveCount() {
  return Live();
}

int UnitInterstitial::CreatedCount() {
  return Created();
}

}  // namespace platform
