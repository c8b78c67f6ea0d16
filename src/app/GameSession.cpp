#include "app/GameSession.h"

#include <ctime>

#include "app/Components.h"
#include "flow/GameControl.h"
#include "host/Host.h"
#include "platform/services/Clock.h"
#include "platform/services/Device.h"
#include "platform/services/Store.h"
#include "sims/AdDisplay.h"
#include "ui/GameUI.h"
#include "ui/SetupUI.h"
#include "util/StoreKeys.h"

namespace stilts::app {

using namespace platform;

GameSession::GameSession(const Options& options) : options_(options) {
  HostSettings hs;
  hs.echoLog = options_.echoLog;
  if (options_.lang == "zh")
    hs.language = SystemLanguage::Chinese;
  else if (options_.lang == "en")
    hs.language = SystemLanguage::English;
  else
    hs.language = Device::LanguageFromEnvironment();
  hs.dataDir = DataDirectory(options_);
  hs.seed =
      options_.seed ? *options_.seed
      : options_.headless
          ? 1
          : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  // Headless runs keep their own clock: 60 frames are one second of device time.
  clockStart_ = std::chrono::system_clock::now();
  if (options_.headless) hs.clockAt = clockStart_;
  // In the window a person closes the ad; headless, and for the bot, it ends by itself.
  hs.adsCloseThemselves = options_.headless || options_.autoplay;
  if (!options_.contentDir.empty()) hs.runtime.contentDir = options_.contentDir;
  hs.runtime.screenWidth = kScreenWidth;
  hs.runtime.screenHeight = kScreenHeight;
  hs.registerTypes = RegisterAllComponents;
  // The game's rules on its stored values hold when the host opens the store.
  GameUI::DeclareStoreRules();
  host_ = std::make_unique<Host>(std::move(hs));
  // Before --level: playing a level by option does not count as reaching it.
  GameUI::SettleHighestLevel();
  if (options_.level && options_.levelUnstored)
    GameUI::PlayUnstored(*options_.level);
  else if (options_.level)
    Store::SetInt(StoreKeys::kLevel, *options_.level);
  else
    GameUI::PlayUnstored(std::nullopt);
  // The stored sound choice holds from the first frame, not only once the
  // settings panel has been opened.
  SetupUI::ApplyStoredVolume();
  host_->Rt().LoadSceneNow(options_.scene);
  BeginAttempt();
}

GameSession::~GameSession() = default;

std::filesystem::path GameSession::DataDirectory(const Options& options) {
  return options.dataDir.empty() ? Store::DefaultDirectory()
                                 : std::filesystem::path(options.dataDir);
}

void GameSession::BeginAttempt() {
  loadsSeen_ = host_->Rt().SceneLoadCount();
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
    host_->Rt().SetInput(covered);
  } else {
    host_->Rt().SetInput(input);
  }
  host_->Rt().Frame(dt);
  // The frame's changes go to the disk together, at most one write a frame.
  Store::Commit();
  ++frames_;
  Track();
}

void GameSession::Track() {
  result_.frames = frames_;
  result_.coins = GameUI::GetCoin();
  if (finished_) return;
  bool reloaded = host_->Rt().SceneLoadCount() != loadsSeen_;
  // With loads held, the load that leaves the ended attempt waits: the
  // attempt's result is as final as after the load.
  bool leaving = reloaded || (host_->Rt().LoadsHeld() && host_->Rt().LoadPending());
  if (ended_ && leaving) {
    // The ended attempt has been left (its reward is in the balance by now);
    // a new one begins in the fresh scene.
    played_.push_back(result_);
    if (reloaded)
      BeginAttempt();
    else
      finished_ = true;
    return;
  }
  if (reloaded) {
    loadsSeen_ = host_->Rt().SceneLoadCount();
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
  loadsAtEnd_ = host_->Rt().SceneLoadCount();
  result_.outcome = ui->EndState == 1 ? "win" : "loss";
  if (GameControl::Inst) result_.steps = GameControl::Inst->GameWinCount;
}

}  // namespace stilts::app
