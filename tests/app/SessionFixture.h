// A quiet headless game session in a scratch data folder, driven a frame at a
// time, by hand or by the autoplay bot; for tests that look at whole screens.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/AutoplayBot.h"
#include "app/GameSession.h"
#include "app/HeadlessOptions.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/widgets/Button.h"
#include "support/ScratchDir.h"

namespace stilts::app::test {

class SessionFixture : public ::testing::Test {
 protected:
  // A session of these options, its data in this fixture's folder.
  void Begin(Options o) {
    o.dataDir = dir_.Path().string();
    session_ = std::make_unique<GameSession>(o);
  }
  // A level played by the bot when BotFrame drives it.
  void Start(int level) {
    Options o = HeadlessOptions(dir_.Path());
    o.autoplay = true;
    o.level = level;
    Begin(o);
  }
  void Frame(platform::FrameInput in = {}) { session_->Frame(in, GameSession::kFrameSeconds); }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) Frame();
  }
  void BotFrame() { Frame(bot_.Next(session_->Rt())); }
  platform::Node* Find(const std::string& path) { return session_->Rt().ActiveScene()->Find(path); }
  template <class T>
  T* At(const std::string& path) {
    platform::Node* n = Find(path);
    return n ? n->GetComponent<T>() : nullptr;
  }
  // Presses and releases the pointer over the button's middle, then lets a frame pass.
  void Click(const std::string& path) {
    auto* b = At<platform::Button>(path);
    ASSERT_NE(b, nullptr) << path;
    const platform::Rect r = b->ScreenRect();
    platform::FrameInput in;
    in.pointer = {r.x + r.w / 2, r.y + r.h / 2};
    in.pointerDown = in.pointerHeld = true;
    Frame(in);
    in.pointerDown = in.pointerHeld = false;
    in.pointerUp = true;
    Frame(in);
    Frame();
  }

  stilts::test::ScratchDir dir_;
  std::unique_ptr<GameSession> session_;  // goes before its folder
  AutoplayBot bot_;
};

}  // namespace stilts::app::test
