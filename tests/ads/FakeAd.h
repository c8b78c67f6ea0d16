// A provider whose readiness the test sets, recording what it was asked.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ads/IAd.h"

namespace stilts::test {

// A provider without a network: its answers are the flags a test sets, and its calls are counted
// or noted in a journal. A successful show keeps the close callback without running it, so the
// test decides when and how the ad ends by calling closeInterstitial or closeReward.
struct FakeAd : IAd {
  explicit FakeAd(std::string n, std::vector<std::string>* journal = nullptr)
      : name(std::move(n)), log(journal) {}

  std::string name;
  // Borrowed, so it must outlive this object; null turns the notes off.
  std::vector<std::string>* log;
  bool initResult = true;
  bool interstitialReady = false;
  bool rewardReady = false;
  bool showResult = true;
  int requests = 0;
  int interstitialShows = 0;
  int rewardShows = 0;
  std::function<void()> closeInterstitial;
  std::function<void(bool)> closeReward;

  void Note(const std::string& what) {
    if (log) log->push_back(name + "." + what);
  }
  bool Init() override {
    Note("Init");
    return initResult;
  }
  void Request() override {
    Note("Request");
    ++requests;
  }
  bool IsInterstitial() override {
    Note("IsInterstitial");
    return interstitialReady;
  }
  bool ShowInterstitial(std::function<void()> close) override {
    Note("ShowInterstitial");
    ++interstitialShows;
    // A refused show still counts as a show, but its callback is dropped and one stored earlier
    // stays in place.
    if (showResult) closeInterstitial = std::move(close);
    return showResult;
  }
  bool IsReward() override {
    Note("IsReward");
    return rewardReady;
  }
  bool ShowReward(std::function<void(bool)> close) override {
    Note("ShowReward");
    ++rewardShows;
    if (showResult) closeReward = std::move(close);
    return showResult;
  }
};

}  // namespace stilts::test
