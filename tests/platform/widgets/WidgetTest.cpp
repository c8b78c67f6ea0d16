// Widgets: layout by anchors, hit tests and clicks.
#include <gtest/gtest.h>

#include "platform/core/Node.h"
#include "platform/services/Input.h"
#include "platform/widgets/Button.h"
#include "support/Harness.h"

using namespace platform;
using stilts::test::Harness;

namespace {

// Places widgets on a 540 by 960 screen, checks the rectangles they get, and sends pointer events
// at them to see which control takes them. Screen y grows downwards. Widgets are set up before
// Start, while interactable and the node's active state are also changed afterwards and must count
// from the next tap on.
TEST(WidgetTest, AnchorsPlaceRectanglesInTheParent) {
  Harness h;  // 540 x 960 screen: scale 1
  Scene& s = h.NewScene();
  Node* panel = s.CreateNode("Panel");
  auto* pw = panel->AddComponent<Widget>();
  pw->anchorMin = {0, 0};
  pw->anchorMax = {1, 1};
  // Size is added to the span between the anchors, so -40 leaves 20 pixels free on each side: the
  // panel runs from 20 to 520 across.
  pw->size = {-40, -40};
  auto* b = panel->CreateChild("Btn")->AddComponent<Button>();
  b->anchorMin = b->anchorMax = {1, 0};  // top right corner
  b->size = {100, 50};
  // Offset of the button's centre from the panel's corner (520, 20): the centre is (470, 45), so
  // the rectangle starts at (420, 20).
  b->position = {-50, 25};
  h.Start();
  Rect r = b->ScreenRect();
  EXPECT_FLOAT_EQ(r.x, 520 - 100);
  EXPECT_FLOAT_EQ(r.y, 20);
  EXPECT_FLOAT_EQ(r.w, 100);
  EXPECT_FLOAT_EQ(r.h, 50);
}

TEST(WidgetTest, TapOnAButtonClicksItAndMarksThePointerOverUI) {
  Harness h;
  Scene& s = h.NewScene();
  auto* b = s.CreateNode("Btn")->AddComponent<Button>();
  b->size = {200, 100};  // centred on the screen
  int clicks = 0;
  b->AddListener([&] { ++clicks; });
  h.Start();
  h.PointerDown({270, 480});
  EXPECT_TRUE(Input::IsPointerOverUI());
  h.PointerUp({270, 480});
  EXPECT_EQ(clicks, 1);
  // Outside the button, which covers 170 to 370 across and 430 to 530 down.
  h.Tap({10, 10});
  EXPECT_FALSE(Input::IsPointerOverUI());
  EXPECT_EQ(clicks, 1);
  b->interactable = false;
  h.Tap({270, 480});
  EXPECT_EQ(clicks, 1) << "a button that is not interactable takes no clicks";
  b->interactable = true;
  b->GetNode()->SetActive(false);
  EXPECT_FALSE(b->Click());
  h.PointerDown({270, 480});
  EXPECT_FALSE(Input::IsPointerOverUI()) << "hidden controls do not take the pointer";
}

TEST(WidgetTest, TheLaterSiblingIsOnTop) {
  Harness h;
  Scene& s = h.NewScene();
  auto* under = s.CreateNode("Under")->AddComponent<Button>();
  auto* over = s.CreateNode("Over")->AddComponent<Button>();
  // Same size and same default place, so the tap lies inside both and only their order can decide.
  under->size = over->size = {300, 300};
  int u = 0, o = 0;
  under->AddListener([&] { ++u; });
  over->AddListener([&] { ++o; });
  h.Start();
  h.Tap({270, 480});
  EXPECT_EQ(o, 1);
  EXPECT_EQ(u, 0);
}

}  // namespace
