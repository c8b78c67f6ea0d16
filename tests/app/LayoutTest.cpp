// Layout of the shipped screens, measured on their widgets' screen rectangles:
// what belongs inside a box stays inside it.
#include <gtest/gtest.h>

#include <string>

#include "app/GameSession.h"
#include "app/HeadlessOptions.h"
#include "app/Options.h"
#include "platform/core/Node.h"
#include "platform/services/Store.h"
#include "platform/widgets/Widget.h"
#include "support/ScratchDir.h"

namespace stilts::app {
namespace {

struct Screen {
  stilts::test::ScratchDir dir;
  std::unique_ptr<GameSession> session;

  Screen(const std::string& scene, int level) {
    platform::Store::Open(dir.Path());
    platform::Store::SetInt("Level", level);
    Options o = test::HeadlessOptions(dir.Path());
    o.scene = scene;
    session = std::make_unique<GameSession>(o);
    for (int i = 0; i < 2; ++i) session->Frame({}, GameSession::kFrameSeconds);
  }
  platform::Rect RectOf(const std::string& path) {
    platform::Node* n = session->Rt().ActiveScene()->Find(path);
    EXPECT_NE(n, nullptr) << path;
    auto* w = n ? n->GetComponent<platform::Widget>() : nullptr;
    EXPECT_NE(w, nullptr) << path;
    return w ? w->ScreenRect() : platform::Rect{};
  }
};

::testing::AssertionResult Inside(const platform::Rect& in, const platform::Rect& box) {
  if (in.x >= box.x && in.y >= box.y && in.x + in.w <= box.x + box.w &&
      in.y + in.h <= box.y + box.h)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << in.x << ", " << in.y << ", " << in.w << " x " << in.h << ") leaves (" << box.x
         << ", " << box.y << ", " << box.w << " x " << box.h << ")";
}

TEST(Layout, HintArrowsAndTextsLieInsideTheHintBox) {
  Screen s("Game", 1);
  const platform::Rect box = s.RectOf("Canvas/Tip/HintBox");
  for (const char* part : {"ArrowL", "ArrowR"})
    EXPECT_TRUE(Inside(s.RectOf(std::string("Canvas/Tip/") + part), box)) << part;
  for (const char* part : {"Hint", "Hint2"}) {
    const platform::Rect r = s.RectOf(std::string("Canvas/Tip/") + part);
    EXPECT_GE(r.y, box.y) << part;
    EXPECT_LE(r.y + r.h, box.y + box.h) << part;
  }
}

// Four digits (level 999 leads to 1000) shrink to the number's box, which must
// sit in the disc's middle, where the circle is nearly as wide as the disc.
TEST(Layout, ProgressNumbersFitTheirDiscs) {
  Screen s("Game", 999);
  for (const char* disc : {"From", "To"}) {
    const platform::Rect d = s.RectOf(std::string("Canvas/Progress/") + disc);
    const platform::Rect t = s.RectOf(std::string("Canvas/Progress/") + disc + "/Text");
    EXPECT_TRUE(Inside(t, d)) << disc;
    EXPECT_LE(t.w, d.w * 0.8f) << disc << ": the number may reach the disc's edge";
  }
}

TEST(Layout, LevelTileLocksSitInsideTheirTiles) {
  Screen s("GameMission", 1);
  for (int i = 1; i <= 20; ++i) {
    const std::string tile = "Mission/Grid/Mission" + std::to_string(i);
    const platform::Rect t = s.RectOf(tile);
    for (const char* part : {"Lock", "Current", "Text", "Stars/Star0", "Stars/Star2"})
      EXPECT_TRUE(Inside(s.RectOf(tile + "/" + part), t)) << tile << "/" << part;
  }
  EXPECT_TRUE(Inside(s.RectOf("Mission/Title"), s.RectOf("Mission/TitlePlate")))
      << "the title keeps its plate behind it";
}

}  // namespace
}  // namespace stilts::app
