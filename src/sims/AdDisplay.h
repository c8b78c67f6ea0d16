// The ad on screen, for the front end: it draws the current ad full screen
// with a close button and calls Close() when the button is pressed.
//
//   if (const auto* ad = platform::AdDisplay::Current()) { draw ad->network, ad->kind,
//     ad->Remaining(); a close button -> platform::AdDisplay::Close(); }
//
// An ad ends by itself after its duration when auto-close is on (the default,
// for headless runs and tests). A window front end turns auto-close off: the
// ad then stays until Close(); closing after the duration counts as watched to
// the end, closing before it counts as closed early.
#pragma once

#include <functional>
#include <string>

namespace platform {

class AdDisplay {
 public:
  struct Shown {
    std::string network;  // "Unit network" or "Placement network"
    std::string kind;     // "Interstitial" or "Rewarded video"
    double duration = 0;
    double elapsed = 0;
    double Remaining() const { return duration > elapsed ? duration - elapsed : 0; }
    bool Done() const { return elapsed >= duration; }
  };

  // Called by the simulated clients. onEnd(watchedToEnd) runs once when the ad goes.
  // False when another ad is on screen.
  static bool Open(Shown ad, std::function<void(bool watchedToEnd)> onEnd);

  // nullptr when no ad is on screen.
  static const Shown* Current();
  static void Close();
  static void SetAutoClose(bool autoClose);
  static bool AutoClose();

  // A front end with ads of its own (the page's ad adapter) shows them in
  // place of the simulated screen: the presenter returns true when it has
  // taken this ad, which then stays on until Finish says how it went.
  using Presenter = std::function<bool(const Shown& ad)>;
  static void SetPresenter(Presenter presenter);
  // The presenter's ad has gone; watchedToEnd pays a rewarded video.
  static void Finish(bool watchedToEnd);
  // The presenter has the ad on screen (Current() is set too).
  static bool Presented();

  // Called by AdNetworkPump::Tick.
  static void Advance(double unscaledSeconds);
  static void Reset();
};

}  // namespace platform
