// The scenes' lists of what the front end draws: box meshes and widgets,
// kept as components are enabled and disabled, nodes (de)activated, moved
// between scenes or destroyed; widgets in the tree's drawing order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Image.h"
#include "platform/widgets/MeshShape.h"
#include "platform/widgets/Text.h"
#include "support/Harness.h"

using namespace platform;
using stilts::test::Harness;

namespace {

// Builds small node trees, starts the harness and reads back what the scene lists for drawing. The
// mesh checks go through MeshNodes, which sorts node names so that only membership counts, while
// the widget checks keep the sequence of Widget::InDrawOrder, since that order is itself under
// test. Components are attached before Start, then nodes are toggled, moved or destroyed and the
// list is read again. A Destroy is followed by a Step before its effect is read.
std::vector<std::string> MeshNodes(const Scene& s) {
  std::vector<std::string> out;
  for (const Component* c : s.Drawables(Scene::kMeshes)) out.push_back(c->GetNode()->Name());
  std::sort(out.begin(), out.end());
  return out;
}

using Names = std::vector<std::string>;

TEST(DrawListsTest, MeshesAreListedWhileEnabledOnActiveNodesAndFollowTheirNodeAcrossScenes) {
  Harness h;
  Scene& s = h.NewScene();
  Node* track = s.CreateNode("Track");
  Node* a = track->CreateChild("A");
  a->AddComponent<MeshShape>();
  auto* b = track->CreateChild("B")->AddComponent<MeshShape>();
  Node* keep = s.CreateNode("Keep");
  keep->AddComponent<MeshShape>();
  EXPECT_TRUE(s.Drawables(Scene::kMeshes).empty()) << "nothing is listed before the scene starts";
  h.Start();
  EXPECT_EQ(MeshNodes(s), (Names{"A", "B", "Keep"}));

  // B now has two reasons to be missing, its own flag and its inactive parent. Reactivating Track
  // lifts only the second, so A returns alone and B waits for its own SetEnabled.
  b->SetEnabled(false);
  track->SetActive(false);
  EXPECT_TRUE(MeshNodes(s) == Names{"Keep"});
  track->SetActive(true);
  EXPECT_EQ(MeshNodes(s), (Names{"A", "Keep"}));
  b->SetEnabled(true);

  // Kept across loads: the mesh moves to the persistent scene's list and stays drawn there.
  h.Rt().DontDestroyOnLoad(keep);
  EXPECT_EQ(MeshNodes(s), (Names{"A", "B"}));
  EXPECT_EQ(MeshNodes(h.Rt().PersistentScene()), Names{"Keep"});
  h.Rt().Destroy(a);
  h.Step();
  EXPECT_EQ(MeshNodes(h.Scene()), Names{"B"}) << "a destroyed node leaves the list";
  // Next has no meshes of its own, so its list must be empty, while Keep stays listed in the
  // persistent scene.
  h.NewScene("Next");
  h.Start();
  EXPECT_TRUE(MeshNodes(h.Scene()).empty());
  EXPECT_EQ(MeshNodes(h.Rt().PersistentScene()), Names{"Keep"});
}

TEST(DrawListsTest, MeshWorldMatrixFollowsTheNodeTheBoxAndItsParents) {
  Harness h;
  Scene& s = h.NewScene();
  Node* parent = s.CreateNode("Parent");
  Node* n = parent->CreateChild("Box");
  auto* m = n->AddComponent<MeshShape>();
  m->size = {2, 1, 1};
  m->center = {0, 0.5f, 0};
  h.Start();
  // The point is a corner of a unit box. Size and centre take it to x = 0.5 * 2 + 0 = 1 and y =
  // 0.5 * 1 + 0.5 = 1.
  Vec3 p = m->WorldMatrix().TransformPoint({0.5f, 0.5f, 0.5f});
  EXPECT_FLOAT_EQ(p.x, 1);
  EXPECT_FLOAT_EQ(p.y, 1);
  parent->SetPosition({10, 0, 0});
  p = m->WorldMatrix().TransformPoint({0.5f, 0.5f, 0.5f});
  EXPECT_FLOAT_EQ(p.x, 11) << "a parent's move reaches the cached matrix";
  // Only the field is assigned and no refresh is called, yet the next read must give 10 + 0.5 * 4
  // = 12.
  m->size = {4, 1, 1};
  p = m->WorldMatrix().TransformPoint({0.5f, 0.5f, 0.5f});
  EXPECT_FLOAT_EQ(p.x, 12) << "so does a new size";
}

TEST(DrawListsTest, WidgetsComeInDepthFirstOrderWhateverOrderTheyWereEnabledIn) {
  Harness h;
  Scene& s = h.NewScene();
  Node* canvas = s.CreateNode("Canvas");
  canvas->AddComponent<Image>();
  Node* panel = canvas->CreateChild("Panel");
  panel->AddComponent<Image>();
  panel->AddComponent<Text>()->text = "over the panel";
  Node* label = panel->CreateChild("Label");
  label->AddComponent<Text>();
  Node* top = canvas->CreateChild("Top");
  top->AddComponent<Text>();
  // Hidden across Start, so Panel's and Label's widgets are enabled after Canvas and Top. A list
  // kept in order of enabling would put them last.
  panel->SetActive(false);
  h.Start();
  panel->SetActive(true);  // enabled last, drawn in its place in the tree
  // Tags each name with the widget's look, because Panel carries both an Image and a Text and its
  // name alone would not tell them apart. Any look other than Text is written as an image.
  auto order = [&] {
    Names out;
    for (const Component* c : Widget::InDrawOrder(s)) {
      auto look = static_cast<const Widget*>(c)->GetLook();
      out.push_back(c->GetNode()->Name() + (look == Widget::Look::Text ? ":text" : ":image"));
    }
    return out;
  };
  EXPECT_EQ(order(),
            (Names{"Canvas:image", "Panel:image", "Panel:text", "Label:text", "Top:text"}));
  label->SetParent(top);
  EXPECT_EQ(order(), (Names{"Canvas:image", "Panel:image", "Panel:text", "Top:text", "Label:text"}))
      << "moving a widget's node moves it in the order";
  // Components are listed one by one, not by node: Panel's image goes while the text on the same
  // node stays.
  panel->GetComponent<Image>()->SetEnabled(false);
  EXPECT_EQ(order(), (Names{"Canvas:image", "Panel:text", "Top:text", "Label:text"}));
}

// A button that takes no presses is still drawn (greyed, by the front end),
// through any order of disabling and hiding; only destruction drops it.
TEST(DrawListsTest, ADisabledButtonStaysListedUntilItIsDestroyed) {
  Harness h;
  Scene& s = h.NewScene();
  Node* canvas = s.CreateNode("Canvas");
  Node* node = canvas->CreateChild("Buy");
  Button* buy = node->AddComponent<Button>();
  h.Start();
  // Counts this exact pointer, so a second entry (2) fails the checks just as a missing one (0)
  // does.
  auto listed = [&] {
    const auto& v = Widget::InDrawOrder(s);
    return std::count(v.begin(), v.end(), buy);
  };
  EXPECT_EQ(listed(), 1);
  buy->SetEnabled(false);
  EXPECT_EQ(listed(), 1) << "disabled while shown";
  // The flag is switched both ways while the node is hidden, so showing the node again must
  // neither lose the button nor add a second entry.
  node->SetActive(false);
  buy->SetEnabled(true);
  buy->SetEnabled(false);
  node->SetActive(true);
  EXPECT_EQ(listed(), 1) << "hidden, switched, shown again: listed once";
  buy->SetEnabled(true);
  EXPECT_EQ(listed(), 1) << "enabled again: still once";
  h.Rt().Destroy(node);
  h.Step();
  // The button is destroyed by now, so its pointer is only compared as an address and not
  // followed.
  EXPECT_EQ(std::count(Widget::InDrawOrder(s).begin(), Widget::InDrawOrder(s).end(), buy), 0);
}

}  // namespace
