/*
 * Holds the one ad on display and reports through onEnd whether it was watched to the end. Open
 * offers the ad to the presenter; if that takes it, Finish ends it, otherwise Advance counts its
 * time and, with auto close on, ends it once it is Done. Close ends it either way.
 */
#include "sims/AdDisplay.h"

#include <optional>

namespace platform {

namespace {

struct DisplayState {
  std::optional<AdDisplay::Shown> shown;
  std::function<void(bool)> onEnd;
  bool autoClose = true;
  bool presented = false;
  AdDisplay::Presenter presenter;
};

DisplayState& S() {
  static DisplayState s;
  return s;
}

void End(std::optional<bool> watchedToEnd = std::nullopt) {
  auto& s = S();
  if (!s.shown) return;
  const bool watched = watchedToEnd.value_or(s.shown->Done());
  // The callback is moved out and the state cleared before it runs, so onEnd can open the next ad
  // at once; otherwise Open would still find this one and return false.
  auto onEnd = std::move(s.onEnd);
  s.shown.reset();
  s.presented = false;
  s.onEnd = nullptr;
  if (onEnd) onEnd(watched);
}

}  // namespace

bool AdDisplay::Open(Shown ad, std::function<void(bool)> onEnd) {
  auto& s = S();
  if (s.shown) return false;
  ad.elapsed = 0;
  s.shown = std::move(ad);
  s.onEnd = std::move(onEnd);
  // Asked after the ad is current: a presenter that finishes at once still ends it.
  s.presented = s.presenter && s.presenter(*s.shown);
  return true;
}

void AdDisplay::SetPresenter(Presenter presenter) {
  S().presenter = std::move(presenter);
}

void AdDisplay::Finish(bool watchedToEnd) {
  auto& s = S();
  if (!s.shown || !s.presented) return;
  End(watchedToEnd);
}

bool AdDisplay::Presented() {
  return S().presented;
}

const AdDisplay::Shown* AdDisplay::Current() {
  auto& s = S();
  return s.shown ? &*s.shown : nullptr;
}

void AdDisplay::Close() {
  End();
}

void AdDisplay::SetAutoClose(bool autoClose) {
  S().autoClose = autoClose;
}

bool AdDisplay::AutoClose() {
  return S().autoClose;
}

void AdDisplay::Advance(double unscaledSeconds) {
  auto& s = S();
  if (!s.shown || s.presented) return;
  if (unscaledSeconds > 0) s.shown->elapsed += unscaledSeconds;
  if (s.autoClose && s.shown->Done()) End();
}

// Drops the ad without calling onEnd; the presenter stays set.
void AdDisplay::Reset() {
  auto& s = S();
  s.shown.reset();
  s.onEnd = nullptr;
  s.autoClose = true;
  s.presented = false;
}

}  // namespace platform
