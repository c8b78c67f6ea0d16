#include "app/GameSession.h"

#include <ctime>

#include "app/Components.h"
#include "flow/GameControl.h"
#include "platform/anim/Tweens.h"
#include "platform/core/Error.h"
#include "platform/services/Clock.h"
#include "platform/services/Device.h"
#include "platform/services/Log.h"
#include "platform/services/RandomSource.h"
#include "platform/services/Store.h"
#include "platform/services/Time.h"
#include "sims/AdDisplay.h"
#include "sims/AdNetworkConfig.h"
#include "sims/AdNetworkPump.h"
#include "ui/GameUI.h"
#include "ui/SetupUI.h"

namespace stilts::app {

using namespace platform;

GameSession::GameSession(const Options& options) : options_(options) {
  Log::SetEcho(options_.echoLog);
  if (options_.lang == "zh")
    Device::SetSystemLanguage(SystemLanguage::Chinese);
  else if (options_.lang == "en")
    Device::SetSystemLanguage(SystemLanguage::English);
  else
    Device::SetSystemLanguage(Device::LanguageFromEnvironment());

  GameUI::DeclareStoreRules();
  Store::Open(options_.dataDir.empty() ? Store::DefaultDirectory()
                                       : std::filesystem::path(options_.dataDir));
  // Before --level: playing a level by option does not count as reaching it.
  GameUI::SettleHighestLevel();
  if (options_.level) Store::SetInt("Level", *options_.level);
  // The stored sound choice holds from the first frame, not only once the
  // settings panel has been opened.
  SetupUI::ApplyStoredVolume();

  uint64_t seed =
      options_.seed ? *options_.seed
      : options_.headless
          ? 1
          : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  RandomSource::Seed(seed);

  // Headless runs keep their own clock: 60 frames are one second of device time.
  clockStart_ = std::chrono::system_clock::now();
  if (options_.headless)
    Clock::Set(clockStart_);
  else
    Clock::UseWallClock();

  RegisterAllComponents();
  Tweens::KillAll();
  AdNetworkPump::Reset();
  AdDisplay::Reset();
  // In the window a person closes the ad; headless, and for the bot, it ends by itself.
  AdDisplay::SetAutoClose(options_.headless || options_.autoplay);
  Time::SetTimeScale(1);

  RuntimeOptions ro;
  if (!options_.contentDir.empty()) ro.contentDir = options_.contentDir;
  ro.screenWidth = kScreenWidth;
  ro.screenHeight = kScreenHeight;
  runtime_ = std::make_unique<Runtime>(ro);
  AdNetworkConfig::Reload();
  runtime_->LoadSceneNow(options_.scene);
  BeginAttempt();
}

GameSession::~GameSession() {
  runtime_.reset();
  Tweens::KillAll();
  AdNetworkPump::Reset();
  AdDisplay::Reset();
  Time::SetTimeScale(1);
  Clock::UseWallClock();
}

void GameSession::BeginAttempt() {
  loadsSeen_ = runtime_->SceneLoadCount();
  ended_ = false;
  result_.outcome = "none";
  result_.level = GameUI::GetLevel();
  result_.steps = 0;
  result_.coins = GameUI::GetCoin();
}

void GameSession::Frame(const FrameInput& input, float dt) {
  if (options_.headless) {
    auto us = static_cast<int64_t>(static_cast<double>(frames_ + 1) * 1e6 / 60.0);
    Clock::Set(clockStart_ + std::chrono::microseconds(us));
  }
  // An ad on screen covers the game: the finger and the keys reach only the ad,
  // as in the window, so a script sees what a player sees.
  if (AdDisplay::Current()) {
    FrameInput covered;
    covered.pointer = input.pointer;
    runtime_->SetInput(covered);
  } else {
    runtime_->SetInput(input);
  }
  runtime_->Frame(dt);
  ++frames_;
  Track();
}

void GameSession::Track() {
  result_.frames = frames_;
  result_.coins = GameUI::GetCoin();
  bool reloaded = runtime_->SceneLoadCount() != loadsSeen_;
  if (ended_ && reloaded) {
    // The ended attempt has been left (its reward is in the balance by now);
    // a new one begins in the fresh scene.
    played_.push_back(result_);
    BeginAttempt();
    return;
  }
  if (reloaded) {
    loadsSeen_ = runtime_->SceneLoadCount();
    result_.level = GameUI::GetLevel();
  }
  if (ended_) {
    if (GameControl::Inst) result_.steps = GameControl::Inst->GameWinCount;
    return;
  }
  GameUI* ui = GameUI::Inst.Get();
  if (!ui || ui->EndState < 0) return;
  ended_ = true;
  endFrame_ = frames_;
  loadsAtEnd_ = runtime_->SceneLoadCount();
  result_.outcome = ui->EndState == 1 ? "win" : "loss";
  if (GameControl::Inst) result_.steps = GameControl::Inst->GameWinCount;
}

}  // namespace stilts::app
