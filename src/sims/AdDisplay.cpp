/*
 * Keeps the single ad on screen and tells its opener how it ended. Open fills the shared state,
 * Advance adds time to it, and both Close and an automatic end go through End, which reports
 * whether the full duration had passed.
 */
#include "sims/AdDisplay.h"

#include <optional>

namespace platform {

namespace {

struct DisplayState {
  std::optional<AdDisplay::Shown> shown;
  std::function<void(bool)> onEnd;
  bool autoClose = true;
};

DisplayState& S() {
  static DisplayState s;
  return s;
}

void End() {
  auto& s = S();
  if (!s.shown) return;
  const bool watched = s.shown->Done();
  // The callback is moved out and the state cleared before it runs, so it can call Open for the
  // next ad without that being refused or wiped afterwards.
  auto onEnd = std::move(s.onEnd);
  s.shown.reset();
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
  return true;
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
  if (!s.shown) return;
  if (unscaledSeconds > 0) s.shown->elapsed += unscaledSeconds;
  if (s.autoClose && s.shown->Done()) End();
}

void AdDisplay::Reset() {
  auto& s = S();
  s.shown.reset();
  s.onEnd = nullptr;
  s.autoClose = true;
}

}  // namespace platform
