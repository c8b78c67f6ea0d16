// The renderer's packed boxes: frame after frame they must gather exactly
// what a walk of every listed box would (each box's own matrix, tested
// against the view), while boxes move, stop, join, leave, change size and
// change scenes, and whole buckets out of view are left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/widgets/BoxBuckets.h"
#include "platform/widgets/MeshShape.h"
#include "support/Harness.h"

using namespace platform;
using stilts::test::Harness;

namespace {

using Instance = std::array<float, BoxBuckets::kInstanceFloats>;

struct Gathered {
  std::vector<Instance> solid;
  std::vector<const MeshShape*> clear;
};

Gathered Sorted(std::vector<float> flat, std::vector<BoxBuckets::Clear> clear) {
  Gathered g;
  for (size_t i = 0; i < flat.size(); i += BoxBuckets::kInstanceFloats) {
    Instance in;
    std::copy_n(flat.data() + i, BoxBuckets::kInstanceFloats, in.begin());
    g.solid.push_back(in);
  }
  std::sort(g.solid.begin(), g.solid.end());
  for (const auto& c : clear) g.clear.push_back(c.mesh);
  std::sort(g.clear.begin(), g.clear.end());
  return g;
}

// What every listed box of the scenes gives when each is worked out on its own.
Gathered Direct(const std::vector<const Scene*>& scenes, const BoxBuckets::View& view) {
  std::vector<float> flat;
  std::vector<BoxBuckets::Clear> clear;
  for (const Scene* s : scenes)
    for (const Component* c : s->Drawables(Scene::kMeshes)) {
      const auto* m = static_cast<const MeshShape*>(c);
      const Mat4& model = m->WorldMatrix();
      Vec3 centre{model.m[12], model.m[13], model.m[14]};
      float r = 0;
      for (int i = 0; i < 3; ++i)
        r += Vec3{model.m[i * 4], model.m[i * 4 + 1], model.m[i * 4 + 2]}.Length();
      if (!view.MayShow(centre, 0.5f * r)) continue;
      if (m->kind == MeshShape::Kind::Water || m->color.a < 0.999f) {
        clear.push_back({m, m->color, 0});
        continue;
      }
      size_t at = flat.size();
      flat.resize(at + BoxBuckets::kInstanceFloats);
      BoxBuckets::PackMatrices(model, flat.data() + at);
      const Color col = m->color;
      flat[at + 25] = col.r, flat[at + 26] = col.g, flat[at + 27] = col.b, flat[at + 28] = col.a;
      flat[at + 29] = static_cast<float>(m->mark);
    }
  return Sorted(flat, clear);
}

struct Drawn {
  Gathered gathered;
  size_t instances = 0;
};

TEST(BoxBucketsTest, GathersWhatEveryBoxOnItsOwnWouldWhileBoxesMoveStopJoinLeaveAndChange) {
  Harness h;
  Scene& s = h.NewScene();
  // A track of boxes down +z, 2 wide, 160 long; a few see-through, some water.
  Node* track = s.CreateNode("Track");
  std::vector<Node*> boxes;
  for (int i = 0; i < 320; ++i) {
    Node* n = track->CreateChild("Box");
    n->SetPosition({(i % 2) * 1.5f - 0.75f, 0.25f, static_cast<float>(i / 2)});
    auto* m = n->AddComponent<MeshShape>();
    m->size = {0.5f, 0.5f, 0.5f};
    m->center = {0, 0.25f, 0};
    if (i % 37 == 0) m->kind = MeshShape::Kind::Water;
    if (i % 41 == 0) m->color.a = 0.5f;
    boxes.push_back(n);
  }
  Node* kept = s.CreateNode("Kept");
  kept->SetPosition({0, 1, 12});
  kept->AddComponent<MeshShape>();
  h.Start();

  // A camera behind the start looking down the track, seeing about 60 units of it.
  const Mat4 vp =
      Mat4::Perspective(60, 0.5625f, 0.3f, 60) * Mat4::View({0, 6, -8}, Quat::Euler({25, 0, 0}));
  const BoxBuckets::View view(vp);
  BoxBuckets active, persistent;
  auto draw = [&] {
    std::vector<float> flat;
    std::vector<BoxBuckets::Clear> clear;
    active.Update(*h.Rt().ActiveScene());
    active.Gather(view, {0, 6, -8}, flat, clear);
    persistent.Update(h.Rt().PersistentScene());
    persistent.Gather(view, {0, 6, -8}, flat, clear);
    Drawn d;
    d.instances = flat.size() / BoxBuckets::kInstanceFloats + clear.size();
    d.gathered = Sorted(std::move(flat), std::move(clear));
    return d;
  };
  auto expectSame = [&](const char* when) {
    SCOPED_TRACE(when);
    Drawn d = draw();
    Gathered want = Direct({h.Rt().ActiveScene(), &h.Rt().PersistentScene()}, view);
    EXPECT_EQ(d.gathered.solid.size(), want.solid.size());
    EXPECT_TRUE(d.gathered.solid == want.solid);
    EXPECT_EQ(d.gathered.clear, want.clear);
    return d;
  };

  Drawn first = expectSame("first frame");
  EXPECT_GT(first.instances, 20u);
  EXPECT_LT(first.instances, 200u) << "the far end of the track is out of view";
  EXPECT_EQ(active.MovingCount(), 0u);

  // Three boxes move for a while, one of them far into another stretch.
  for (int f = 0; f < 5; ++f) {
    boxes[4]->SetPosition(boxes[4]->Position() + Vec3{0, 0.1f, 0});
    boxes[5]->SetRotation(Quat::Euler({0, 10.0f * static_cast<float>(f), 0}));
    boxes[300]->SetPosition({0, 0.25f, 3.0f + static_cast<float>(f)});
    h.Step();
    expectSame("while three boxes move");
  }
  EXPECT_EQ(active.MovingCount(), 3u);
  // Still again: packed again, in the bucket of where they now stand.
  for (int f = 0; f < 40; ++f) {
    h.Step();
    draw();
  }
  EXPECT_EQ(active.MovingCount(), 0u);
  expectSame("after they stopped");

  // A moved parent moves its children: they all leave their buckets.
  Node* column = s.CreateNode("Column");
  for (int i = 0; i < 4; ++i) {
    Node* c = column->CreateChild("Cube");
    c->SetLocalPosition({0, 0.5f * static_cast<float>(i), 0});
    c->AddComponent<MeshShape>()->color = {1, 0, 0, 1};
  }
  expectSame("a column joined");
  column->SetPosition({0.5f, 0, 6});
  expectSame("the column moved");

  // Boxes leave: destroyed, disabled, under a node made inactive; one joins and one is resized.
  h.Rt().Destroy(boxes[10]);
  boxes[11]->GetComponent<MeshShape>()->SetEnabled(false);
  h.Step();
  expectSame("a box destroyed, one disabled");
  Node* late = track->CreateChild("Late");
  late->SetPosition({0, 2, 8});
  late->AddComponent<MeshShape>()->size = {2, 2, 2};
  boxes[12]->GetComponent<MeshShape>()->size = {1, 3, 1};
  h.Step();
  expectSame("a box joined, one resized in place");
  track->SetActive(false);
  expectSame("the track inactive");
  track->SetActive(true);
  expectSame("the track active again");

  // A box kept across loads is drawn from the persistent scene; the next scene starts afresh.
  h.Rt().DontDestroyOnLoad(kept);
  expectSame("one box kept across loads");
  Scene& next = h.NewScene("Next");
  next.CreateNode("Other")->AddComponent<MeshShape>()->color = {0, 1, 0, 1};
  h.Start();
  h.Step();
  Drawn after = expectSame("in the next scene");
  EXPECT_EQ(after.instances, 2u);
}

}  // namespace
