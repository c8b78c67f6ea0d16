// Coins fly to the counter when credited, also in the scene loaded right after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/Widget.h"
#include "support/Harness.h"
#include "ui/CoinFlight.h"
#include "ui/GameUI.h"

using namespace platform;
using stilts::CoinFlight;
using stilts::GameUI;
using stilts::test::Harness;

namespace {

// Plain pointers to components of the scene given to Build; nothing is owned here.
struct Built {
  CoinFlight* flight = nullptr;
  std::vector<Image*> coins;
  Image* target = nullptr;
};

// A counter icon in the top right and a flight of four coins.
Built Build(Scene& s) {
  Built b;
  Node* root = s.CreateNode("Canvas");
  auto* w = root->AddComponent<Widget>();
  w->anchorMin = {0, 0};
  w->anchorMax = {1, 1};
  w->size = {0, 0};
  b.target = root->CreateChild("Icon")->AddComponent<Image>();
  // Both anchors sit on one corner and y grows downward, so the offset (-60, 60) means 60 in from
  // the right edge and 60 below the top.
  b.target->anchorMin = b.target->anchorMax = {1, 0};
  b.target->position = {-60, 60};
  b.target->size = {40, 40};
  Node* fly = root->CreateChild("CoinFly");
  auto* fw = fly->AddComponent<Widget>();
  fw->anchorMin = {0, 0};
  fw->anchorMax = {1, 1};
  fw->size = {0, 0};
  b.flight = fly->AddComponent<CoinFlight>();
  for (int i = 0; i < 4; ++i) {
    b.coins.push_back(fly->CreateChild("Coin" + std::to_string(i))->AddComponent<Image>());
    b.flight->Coins.emplace_back(b.coins.back());
  }
  b.flight->Target = Ref<Widget>(b.target);
  b.flight->Duration = 0.5f;
  b.flight->Stagger = 0.05f;
  return b;
}

// A coin counts as showing when its alpha is above zero; whether its node is active plays no part.
int Visible(const std::vector<Image*>& coins) {
  int n = 0;
  for (const Image* c : coins) n += c->color.a > 0;
  return n;
}

TEST(CoinFlightTest, ACreditFliesEveryCoinToTheCounterWhichBumps) {
  Harness h;
  h.UseStoreDir();
  Built b = Build(h.NewScene());
  h.Start();
  h.Step();
  // The pending amount belongs to the class and not to a scene, so anything left by an earlier
  // test in this process is dropped before the checks begin.
  CoinFlight::ResetPending();
  EXPECT_EQ(Visible(b.coins), 0) << "nothing shows before a credit";

  GameUI::AddCoin(150);
  EXPECT_EQ(CoinFlight::Pending(), 150);
  h.Step(4);
  EXPECT_TRUE(b.flight->Flying());
  EXPECT_EQ(CoinFlight::Pending(), 0);
  EXPECT_GE(Visible(b.coins), 1);

  // The icon's own position is an offset from its corner, so its centre is worked out from the
  // screen rectangle before it is compared with a coin's position.
  const Rect r = b.target->ScreenRect();
  const Vec2 counter{r.x + r.w / 2, r.y + r.h / 2};
  float before = Vec2::Distance(b.coins[0]->position, counter);
  h.StepSeconds(0.3f);
  EXPECT_LT(Vec2::Distance(b.coins[0]->position, counter), before) << "on its way";

  bool bumped = false;
  // At most 60 frames, one second, so a flight that does not end fails the test instead of hanging
  // it. The width is sampled per frame because the bump is brief: the icon is back at 40
  // afterwards, and 40.5 leaves room for rounding.
  for (int i = 0; i < 60 && b.flight->Flying(); ++i) {
    h.Step();
    bumped = bumped || b.target->size.x > 40.5f;
  }
  EXPECT_FALSE(b.flight->Flying());
  EXPECT_TRUE(bumped) << "the counter bumps as coins arrive";
  EXPECT_EQ(Visible(b.coins), 0);
  h.StepSeconds(0.5f);
  EXPECT_FLOAT_EQ(b.target->size.x, 40) << "and settles";
}

TEST(CoinFlightTest, ACreditJustBeforeALoadFliesInTheSceneThatFollows) {
  Harness h;
  h.UseStoreDir();
  // The builder fills this when the load runs, so a null flight further down means that the scene
  // was not built.
  Built first{};
  h.Rt().RegisterSceneBuilder("Next", [&](Scene& s) { first = Build(s); });
  Build(h.NewScene("Game"));
  h.Start();
  h.Step();
  CoinFlight::ResetPending();

  // As the end screen does: credit, then load at the end of the frame.
  h.Rt().RequestLoad("Next");
  GameUI::AddCoin(90);
  h.Step();
  ASSERT_NE(first.flight, nullptr);
  // The old scene ran this last frame with the credit already made, yet the full 90 is still
  // waiting for the next one.
  EXPECT_EQ(CoinFlight::Pending(), 90);
  h.Step();
  EXPECT_EQ(CoinFlight::Pending(), 0) << "the new scene took it";
  EXPECT_TRUE(first.flight->Flying());
}

TEST(CoinFlightTest, TakingCoinsAwayFliesNothing) {
  Harness h;
  h.UseStoreDir();
  Built b = Build(h.NewScene());
  h.Start();
  h.Step();
  GameUI::AddCoin(500);
  // Two seconds let the first credit fly out, so the later checks concern just the subtraction and
  // the credit of zero.
  h.StepSeconds(2);
  ASSERT_FALSE(b.flight->Flying());
  GameUI::SubtractCoin(200);
  GameUI::AddCoin(0);
  h.Step(3);
  EXPECT_FALSE(b.flight->Flying());
  EXPECT_EQ(CoinFlight::Pending(), 0);
}

}  // namespace
