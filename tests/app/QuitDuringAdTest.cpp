// A run that ends while the ad after a win is on screen (the level already
// moved on) keeps that win's coins: they are paid at the next start, once.
#include <gtest/gtest.h>

#include <optional>

#include "app/AutoplayBot.h"
#include "app/GameSession.h"
#include "app/HeadlessOptions.h"
#include "app/Options.h"
#include "platform/services/Store.h"
#include "sims/AdDisplay.h"
#include "support/ScratchDir.h"
#include "ui/GameUI.h"
#include "ui/GameoverUI.h"

namespace stilts::app {
namespace {

TEST(QuitDuringAd, TheWinsCoinsArePaidAtTheNextStart) {
  stilts::test::ScratchDir dir;
  Options o = test::HeadlessOptions(dir.Path());
  o.autoplay = true;
  o.level = 3;
  int before = 0, reward = 0;
  {
    GameSession s(o);
    platform::AdDisplay::SetAutoClose(false);  // the player leaves it on screen
    AutoplayBot bot;
    for (int i = 0; i < 5000 && !platform::AdDisplay::Current(); ++i) {
      if (!s.AttemptEnded()) before = GameUI::GetCoin();
      s.Frame(bot.Next(s.Rt()), GameSession::kFrameSeconds);
    }
    ASSERT_NE(platform::AdDisplay::Current(), nullptr) << s.Result().Line();
    ASSERT_EQ(s.Result().outcome, "win");
    EXPECT_EQ(GameUI::GetLevel(), 4);
    EXPECT_EQ(GameUI::GetCoin(), before) << "nothing paid while the ad shows";
    reward = platform::Store::GetInt(GameoverUI::kPendingCoinKey, 0);
    EXPECT_GT(reward, 0);
  }  // the program ends with the ad on screen
  platform::Store::Open(dir.Path());
  EXPECT_EQ(GameUI::GetCoin(), before);
  {
    GameSession s(o);
    s.Frame({}, GameSession::kFrameSeconds);
    EXPECT_EQ(GameUI::GetCoin(), before + reward);
  }
  {
    GameSession s(o);  // and only once
    s.Frame({}, GameSession::kFrameSeconds);
    EXPECT_EQ(GameUI::GetCoin(), before + reward);
  }
}

}  // namespace
}  // namespace stilts::app
