// Scene nodes: paths, hierarchy, transforms and component lookup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Node.h"
#include "platform/core/Scene.h"
#include "support/Harness.h"

using namespace platform;
using stilts::test::Harness;

namespace {

// Coordinates that have been through a rotation carry float rounding, so those checks allow this
// much error per axis. The checks that two routes give the same result compare float vectors with
// == and do without it.
constexpr float kEps = 1e-4f;

// Checks the three axes separately, so a failure shows which of them is off. The message gives the
// location inside this helper, not that of the calling test.
void ExpectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, kEps);
  EXPECT_NEAR(a.y, b.y, kEps);
  EXPECT_NEAR(a.z, b.z, kEps);
}

struct Mark : Component {
  int id = 0;
};
// Being a Mark as well, it lets the tests check both directions: a search for Mark must return it,
// while a search for OtherMark must pass over a plain Mark.
struct OtherMark : Mark {};

TEST(NodeTest, FindsDescendantsBySlashPathAndAnywhereByName) {
  Harness h;
  Scene& s = h.NewScene();
  Node* canvas = s.CreateNode("Canvas");
  Node* coin = canvas->CreateChild("Coin");
  Node* text = coin->CreateChild("Text");
  h.Start();
  EXPECT_EQ(canvas->Find("Coin/Text"), text);
  EXPECT_EQ(s.Find("Canvas/Coin/Text"), text);
  EXPECT_EQ(canvas->Find("Coin/Missing"), nullptr);
  EXPECT_EQ(canvas->Find("Text"), nullptr) << "paths go one level per name";
  EXPECT_EQ(Node::FindAnywhere("Text"), text);
  EXPECT_EQ(text->Path(), "Canvas/Coin/Text");
  // Only the parent is switched off. Text's own flag is untouched, so the failed name search below
  // shows that an inactive ancestor is enough to hide a node.
  coin->SetActive(false);
  EXPECT_EQ(Node::FindAnywhere("Text"), nullptr) << "only active nodes are found by name";
  EXPECT_EQ(canvas->Find("Coin/Text"), text) << "paths also reach inactive nodes";
}

TEST(NodeTest, ReparentKeepsWorldPlacement) {
  Harness h;
  Scene& s = h.NewScene();
  Node* column = s.CreateNode("Column");
  column->SetLocalPosition({2, 0, 5});
  column->SetLocalEulerAngles({0, 90, 0});
  Node* cube = s.CreateNode("Cube");
  cube->SetLocalPosition({1, 3, 4});
  // SetParent with its default argument keeps the world placement and works out a new local one.
  // The world offset from Column is (-1, 3, -1), which under yaw 90 is the local position (1, 3,
  // -1).
  cube->SetParent(column);
  ExpectNear(cube->Position(), {1, 3, 4});
  EXPECT_EQ(cube->Parent(), column);
  // Moving the column one unit along x carries the cube from x = 1 to x = 2, which shows that it
  // really hangs below the column now.
  column->SetLocalPosition({3, 0, 5});
  ExpectNear(cube->Position(), {2, 3, 4});
  // Detaching also keeps the world placement, and it must be the one reached through the moved
  // column, not the position set at the start.
  cube->SetParent(nullptr);
  EXPECT_EQ(cube->Parent(), nullptr);
  ExpectNear(cube->Position(), {2, 3, 4});
}

TEST(NodeTest, EulerRotationAppliesZThenXThenY) {
  // Forward after yaw 90 points along +x; pitch 90 turns forward down.
  Quat yaw = Quat::Euler(0, 90, 0);
  ExpectNear(yaw * Vec3::Forward(), {1, 0, 0});
  Quat pitch = Quat::Euler(90, 0, 0);
  ExpectNear(pitch * Vec3::Forward(), {0, -1, 0});
  // With roll first, Up lands on the x axis and the yaw then swings it onto the z axis. In the
  // other order the yaw would leave Up alone and the result would stay on x, so this case tells
  // the two orders apart.
  Quat both = Quat::Euler(0, 90, 90);
  ExpectNear(both * Vec3::Up(), Quat::Euler(0, 90, 0) * (Quat::Euler(0, 0, 90) * Vec3::Up()));
  // Different angle triples can describe one rotation, so the round trip compares the rotations by
  // the angle between them and not the three numbers.
  Vec3 e = Quat::Euler(10, 200, 30).EulerAngles();
  Quat back = Quat::Euler(e);
  EXPECT_LT(Quat::Angle(back, Quat::Euler(10, 200, 30)), 0.01f);
}

TEST(NodeTest, ChildrenOfTurnedScaledParentsSitWhereTheRotationPutsThem) {
  // The placement matrix must agree with rotating the scaled offset by the quaternion.
  const Vec3 angles[] = {{0, 0, 0}, {0, 90, 0}, {30, 200, 10}, {-75, 15, 160}};
  for (Vec3 a : angles) {
    Harness h;
    Scene& s = h.NewScene();
    Node* parent = s.CreateNode("Parent");
    parent->SetLocalPosition({1, -2, 3});
    parent->SetLocalEulerAngles(a);
    parent->SetLocalScale({2, 0.5f, 3});
    Node* child = parent->CreateChild("Child");
    child->SetLocalPosition({0.5f, 4, -1});
    Quat r = Quat::Euler(a);
    // Scale applies before rotation: (0.5, 4, -1) times (2, 0.5, 3) is (1, 2, -3). With no
    // rotation the child therefore sits at (2, 0, 0).
    ExpectNear(child->Position(), Vec3{1, -2, 3} + r * Vec3{1, 2, -3});
    // The same rule for a bare point: (1, 1, 1) scales to (2, 0.5, 3), which without rotation
    // gives (3, -1.5, 6).
    ExpectNear(parent->TransformPoint({1, 1, 1}), Vec3{1, -2, 3} + r * Vec3{2, 0.5f, 3});
  }
}

TEST(NodeTest, ComponentsInSubtreeComeDepthFirstNodeBeforeChildren) {
  Harness h;
  Scene& s = h.NewScene();
  Node* root = s.CreateNode("Root");
  Node* a = root->CreateChild("A");
  Node* a1 = a->CreateChild("A1");
  Node* b = root->CreateChild("B");
  // The marks are added in the reverse of the expected order, so the ids can only come out as 1,
  // 2, 3, 4 if the search follows the hierarchy and not the order of creation.
  b->AddComponent<Mark>()->id = 4;
  a1->AddComponent<Mark>()->id = 3;
  a->AddComponent<Mark>()->id = 2;
  root->AddComponent<OtherMark>()->id = 1;
  h.Start();
  std::vector<int> ids;
  for (Mark* m : root->GetComponentsInChildren<Mark>()) ids.push_back(m->id);
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4}));
  // The search begins with the node itself, so A's own mark wins over the one on A1.
  EXPECT_EQ(a->GetComponentInChildren<Mark>()->id, 2);
  // Switching off A hides A1 too, which leaves the marks on Root and B. Passing true counts the
  // inactive ones as well, giving all four again.
  a->SetActive(false);
  EXPECT_EQ(root->GetComponentsInChildren<Mark>().size(), 2u);
  EXPECT_EQ(root->GetComponentsInChildren<Mark>(true).size(), 4u);
  EXPECT_EQ(a1->GetComponentInChildren<Mark>(), nullptr);
  EXPECT_EQ(b->GetComponent<OtherMark>(), nullptr);
}

TEST(NodeTest, ForwardAndUpFollowTheParentChain) {
  Harness h;
  Scene& s = h.NewScene();
  Node* p = s.CreateNode("P");
  p->SetLocalEulerAngles({0, -90, 0});
  Node* c = p->CreateChild("C");
  c->SetLocalPosition({0, 0, 2});
  // The parent's yaw of -90 turns +z into -x, so the local offset (0, 0, 2) becomes (-2, 0, 0) in
  // the world.
  ExpectNear(c->Position(), {-2, 0, 0});
  ExpectNear(c->Forward(), {-1, 0, 0});
  ExpectNear(c->Up(), {0, 1, 0});
  // SetPosition takes world coordinates. The parent sits at the origin and turns about y only, so
  // a point on the y axis has the same local coordinates.
  c->SetPosition({0, 1, 0});
  ExpectNear(c->LocalPosition(), {0, 1, 0});
}

// Setting both at once leaves the node exactly (to the bit) where SetRotation
// then SetPosition would, under turned and scaled parents; the subtree below
// follows the move, matrix included, whether or not anyone read it before.
TEST(NodeTest, PositionAndRotationTogetherMatchSettingThemOneAfterTheOther) {
  // Flattens a placement into plain floats so that one == covers position and rotation with no
  // tolerance.
  auto bits = [](Vec3 v, Quat q) { return std::vector<float>{v.x, v.y, v.z, q.x, q.y, q.z, q.w}; };
  const Vec3 parentAngles[] = {{0, 0, 0}, {30, 200, 10}, {-75, 15, 160}};
  for (Vec3 a : parentAngles)
    for (bool readFirst : {false, true}) {
      SCOPED_TRACE(ToString(a) + (readFirst ? " read before" : ""));
      Harness h;
      Scene& s = h.NewScene();
      // Index 0 gets the two separate calls and index 1 the combined one. Both hang below parents
      // with equal placement, so any difference comes from the calls.
      Node* nodes[2];
      Node* kids[2];
      for (int i = 0; i < 2; ++i) {
        Node* parent = s.CreateNode("Parent");
        parent->SetLocalPosition({1, -2, 3});
        parent->SetLocalEulerAngles(a);
        parent->SetLocalScale({2, 0.5f, 3});
        nodes[i] = parent->CreateChild("Node");
        kids[i] = nodes[i]->CreateChild("Kid");
        kids[i]->SetLocalPosition({0.5f, 1, -1});
        // Reading the kid's matrix first gives the node a chance to hold a stored placement, which
        // the later move must then make out of date.
        if (readFirst) (void)kids[i]->LocalToWorld();
      }
      const Vec3 p{4, -1, 2.5f};
      const Quat r = Quat::Euler(20, -35, 70);
      nodes[0]->SetRotation(r);
      nodes[0]->SetPosition(p);
      // Taken right before the combined call, so the growth checked below can only come from that
      // call.
      uint64_t before = nodes[1]->TransformVersion();
      nodes[1]->SetPositionAndRotation(p, r);
      EXPECT_GT(nodes[1]->TransformVersion(), before);
      EXPECT_EQ(bits(nodes[1]->LocalPosition(), nodes[1]->LocalRotation()),
                bits(nodes[0]->LocalPosition(), nodes[0]->LocalRotation()));
      EXPECT_EQ(bits(kids[1]->Position(), kids[1]->Rotation()),
                bits(kids[0]->Position(), kids[0]->Rotation()));
      // Works out the kid's place independently of the other chain: its local offset is scaled,
      // turned by the node's rotation and added to p. This catches an error that both routes would
      // share.
      ExpectNear(kids[1]->Position(),
                 p + nodes[1]->Rotation() * Vec3::Scale(nodes[1]->LossyScale(), {0.5f, 1, -1}));
      ExpectNear(kids[1]->TransformPoint({0, 0, 0}), kids[1]->Position());
    }
}

// World placements are kept between reads and only partly worked out again
// after a move, or after a rotation or scale set again as it was. Whatever
// was read in between, a chain of nodes ends up to the bit where the same
// changes leave a chain nobody read before the end.
TEST(NodeTest, PlacementsReadBetweenChangesMatchAChainReadOnlyAtTheEnd) {
  struct Chain {
    Node* top;
    Node* mid;
    Node* leaf;
  };
  using Step = void (*)(Chain&);
  // The steps capture nothing, which lets them convert to the plain function pointer type Step.
  // Everything they change is reached through the Chain passed in.
  const Step moveMid = [](Chain& c) { c.mid->SetPosition({1.5f, -2, 0.25f}); };
  const Step turnTop = [](Chain& c) { c.top->SetLocalRotation(Quat::Euler(10, 250, -40)); };
  const Step scaleMid = [](Chain& c) { c.mid->SetLocalScale({0.5f, 3, 1.25f}); };
  const Step moveLeaf = [](Chain& c) { c.leaf->SetLocalPosition({-1, 0.5f, 2}); };
  const Step turnLeaf = [](Chain& c) { c.leaf->SetRotation(Quat::Euler(-30, 5, 80)); };
  const Step placeLeaf = [](Chain& c) {
    c.leaf->SetPositionAndRotation({2, 2, -1}, Quat::Euler(0, 90, 10));
  };
  // Lifting uses the default that holds the world placement, while lowering passes false, so the
  // cases cover both ways of changing the parent.
  const Step lift = [](Chain& c) { c.leaf->SetParent(c.top); };
  const Step lower = [](Chain& c) { c.leaf->SetParent(c.mid, false); };
  // Repeated steps are deliberate. In the first case the second moveMid asks for the same world
  // position, but Top has turned in between, so Mid needs a new local position. In the sixth case
  // the second turnTop sets a rotation that Top already has.
  const std::vector<std::vector<Step>> cases = {
      {moveMid, turnTop, moveMid},
      {turnTop, moveMid, moveLeaf, scaleMid, moveMid},
      {moveLeaf, turnLeaf, moveMid, turnTop, moveLeaf},
      {lift, moveMid, lower, moveMid, turnTop},
      {scaleMid, lift, turnTop, moveLeaf, lower, moveMid},
      {turnTop, moveMid, turnTop, turnLeaf, moveMid, turnLeaf},
      {scaleMid, moveLeaf, scaleMid, turnTop, scaleMid},
      {placeLeaf, placeLeaf, moveMid, placeLeaf, turnTop, placeLeaf},
  };
  // Reads position, rotation, scale and matrix, so besides giving values to compare it touches
  // every form of the placement that a node could have kept.
  auto bits = [](const Node* n) {
    std::vector<float> out{n->Position().x, n->Position().y, n->Position().z, n->Rotation().x,
                           n->Rotation().y, n->Rotation().z, n->Rotation().w, n->LossyScale().x};
    for (float v : n->LocalToWorld().m) out.push_back(v);
    return out;
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE("case " + std::to_string(k));
    Harness h;
    Scene& s = h.NewScene();
    Chain chains[2];
    for (Chain& c : chains) {
      c.top = s.CreateNode("Top");
      c.top->SetLocalPosition({3, 1, -2});
      c.top->SetLocalEulerAngles({0, 30, 0});
      c.mid = c.top->CreateChild("Mid");
      c.mid->SetLocalPosition({0, 2, 1});
      c.mid->SetLocalEulerAngles({45, 0, 15});
      c.leaf = c.mid->CreateChild("Leaf");
      c.leaf->SetLocalPosition({1, 1, 1});
    }
    for (Step step : cases[k]) {
      // The values are thrown away; the reading itself is the point. Only the first chain is read
      // before each step, and the second stays unread until the final comparison.
      for (Node* n : {chains[0].top, chains[0].mid, chains[0].leaf}) (void)bits(n);
      step(chains[0]);
      step(chains[1]);
    }
    EXPECT_EQ(bits(chains[0].leaf), bits(chains[1].leaf));
    EXPECT_EQ(bits(chains[0].mid), bits(chains[1].mid));
  }
}

}  // namespace

namespace {

// Writes "watch:node" into a log shared by several watches, so a test sees who was told, how often
// and in what order. The log is not owned and must outlive the watch.
struct CountingWatch final : PlacementWatch {
  explicit CountingWatch(std::vector<std::string>* log_, std::string name_)
      : log(log_), name(std::move(name_)) {}
  std::vector<std::string>* log;
  std::string name;
  void PlacementChanged(Node& n) override { log->push_back(name + ":" + n.Name()); }
};

TEST(NodeTest, EveryWatchOfANodeHearsItsMovesAndItsParentsUntilRemoved) {
  // The nodes live without a scene or a Harness, since telling watches needs neither.
  Node parent("Parent");
  Node* child = parent.CreateChild("Child");
  Node* leaf = child->CreateChild("Leaf");
  std::vector<std::string> log;
  // Locals are destroyed in reverse order, so the watches go before the nodes. The test has taken
  // each of them off its node by then.
  CountingWatch a(&log, "a"), b(&log, "b"), c(&log, "c");
  leaf->AddPlacementWatch(&a);
  leaf->AddPlacementWatch(&b);
  leaf->AddPlacementWatch(&a);  // already there: told once
  child->AddPlacementWatch(&c);

  // The node nearer the moved parent reports first, and watches on one node report in the order
  // they were added.
  parent.SetPosition({1, 0, 0});
  EXPECT_EQ(log, (std::vector<std::string>{"c:Child", "a:Leaf", "b:Leaf"}));
  log.clear();
  // A change travels downwards only, so the watch on Child stays silent when Leaf turns.
  leaf->SetLocalRotation(Quat::Euler({0, 30, 0}));
  EXPECT_EQ(log, (std::vector<std::string>{"a:Leaf", "b:Leaf"}));

  log.clear();
  leaf->RemovePlacementWatch(&a);
  child->RemovePlacementWatch(&b);  // not on that node: nothing changes
  parent.SetLocalScale({2, 2, 2});
  EXPECT_EQ(log, (std::vector<std::string>{"c:Child", "b:Leaf"}));
  // The watches of a node form a chain. With a removed from its front, b must be both the first
  // and the last link.
  EXPECT_EQ(leaf->GetPlacementWatch(), &b);
  EXPECT_EQ(b.NextWatch(), nullptr);

  log.clear();
  leaf->RemovePlacementWatch(&b);
  child->RemovePlacementWatch(&c);
  parent.SetPosition({2, 0, 0});
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(leaf->GetPlacementWatch(), nullptr);
}

}  // namespace
