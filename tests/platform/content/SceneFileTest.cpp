// Scene files: what they build, and the one clear error for a bad file.
#include <gtest/gtest.h>

#include "platform/anim/Animator.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/content/SceneFile.h"
#include "platform/core/Error.h"
#include "platform/core/Layers.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Text.h"
#include "support/Harness.h"

using namespace platform;
using stilts::test::Harness;

namespace {

struct Probe : Component {
  enum class Hue { None, Blue, Red };
  float speed = 1;
  int count = 0;
  Hue hue = Hue::None;
  Vec3 offset{};
  Ref<Node> target;
  Ref<Text> label;
  std::vector<Ref<Node>> list;
  std::vector<AnimState> steps;
  static void Describe(ComponentType<Probe>& t) {
    t.Field("speed", &Probe::speed)
        .Field("count", &Probe::count)
        .Field("hue", &Probe::hue)
        .Field("offset", &Probe::offset)
        .Field("target", &Probe::target)
        .Field("label", &Probe::label)
        .Field("list", &Probe::list)
        .Field("steps", &Probe::steps);
  }
};

void RegisterProbe() {
  auto& r = ComponentRegistry::Instance();
  if (!r.Find("Probe")) {
    r.RegisterEnum<Probe::Hue>({{"None", 0}, {"Blue", 1}, {"Red", 2}});
    r.Register<Probe>("Probe");
  }
}

const char* kGood = R"({"nodes": [
  {"name": "Player", "position": [1, 2, 3], "rotation": [0, 90, 0], "layer": "Water", "tag": "Player",
   "components": [{"type": "Probe", "speed": 2.5, "count": 3, "hue": "Red", "offset": [0, 1, 0],
                   "target": "Canvas/Coin", "label": "Canvas/Coin/Text", "list": ["./Model", "Canvas"],
                   "steps": [{"name": "Jump", "clip": "hop"}]}],
   "children": [{"name": "Model", "active": false}]},
  {"name": "Canvas", "children": [{"name": "Coin", "children": [
     {"name": "Text", "components": [{"type": "Text", "text": "0"}]}]}]}
]})";

TEST(SceneFileTest, BuildsNodesComponentsFieldsAndReferences) {
  RegisterProbe();
  Harness h;
  Scene& s = h.SceneFromText(kGood);
  Node* player = s.Find("Player");
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->Layer(), Layers::kWater);
  EXPECT_EQ(player->Tag(), "Player");
  EXPECT_NEAR(player->Forward().x, 1.0f, 1e-5f);
  EXPECT_FALSE(s.Find("Player/Model")->ActiveSelf());
  auto* p = player->GetComponent<Probe>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->speed, 2.5f);
  EXPECT_EQ(p->count, 3);
  EXPECT_EQ(p->hue, Probe::Hue::Red);
  EXPECT_EQ(p->target.Get(), s.Find("Canvas/Coin"));
  EXPECT_EQ(p->label.Get(), s.Find("Canvas/Coin/Text")->GetComponent<Text>());
  ASSERT_EQ(p->list.size(), 2u);
  EXPECT_EQ(p->list[0].Get(), s.Find("Player/Model"));
  ASSERT_EQ(p->steps.size(), 1u);
  EXPECT_EQ(p->steps[0].clip, "hop");
}

TEST(SceneFileTest, BadFilesGiveOneErrorNamingFilePlaceAndProblem) {
  RegisterProbe();
  struct Case {
    const char* name;
    const char* json;
    const char* place;    // expected in the message
    const char* problem;  // expected in the message
  };
  const Case cases[] = {
      {"bad json", R"({"nodes": [ {"name": "A", }]})", "Bad.json", "not valid JSON"},
      {"unknown component", R"({"nodes": [{"name": "A", "components": [{"type": "Nope"}]}]})",
       "nodes[0](A).components[0]", "unknown component type \"Nope\""},
      {"unknown field",
       R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "sped": 1}]}]})",
       "nodes[0](A).components[0](Probe)", "unknown field \"sped\""},
      {"wrong type",
       R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "count": "3"}]}]})",
       "nodes[0](A).components[0](Probe).count", "expected an integer"},
      {"dangling reference",
       R"({"nodes": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Probe", "target": "A/C"}]}]}]})",
       "nodes[0](A).children[0](B).components[0](Probe).target", "no node at \"A/C\""},
      {"wrong component",
       R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "label": "A"}]}]})",
       "components[0](Probe).label", "has no matching component"},
      {"bad enum",
       R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "hue": "Pink"}]}]})", ".hue",
       "unknown value \"Pink\""},
      {"bad vector", R"({"nodes": [{"name": "A", "position": [1, 2]}]})", "nodes[0](A).position",
       "list of 3 numbers"},
      {"unknown layer", R"({"nodes": [{"name": "A", "layer": "Lava"}]})", "nodes[0](A)",
       "unknown layer"},
      {"no nodes", R"({"node": []})", "top level", "\"nodes\" list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    Scene& s = h.NewScene("Bad");
    try {
      SceneFile::BuildFromText(c.json, "Bad.json", s);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      std::string m = e.what();
      EXPECT_EQ(m.rfind("Bad.json", 0), 0u) << m;
      EXPECT_NE(m.find(c.place), std::string::npos) << m;
      EXPECT_NE(m.find(c.problem), std::string::npos) << m;
    }
    EXPECT_EQ(s.NodeCount(), 0u) << "nothing is left half-built";
  }
}

TEST(SceneFileTest, FailedLoadKeepsTheCurrentScene) {
  Harness h;
  h.Rt().RegisterSceneBuilder("Good", [](Scene& s) { s.CreateNode("Here"); });
  h.Rt().LoadSceneNow("Good");
  h.Rt().RequestLoad("DoesNotExist");
  h.Step();
  EXPECT_EQ(h.Rt().ActiveScene()->Name(), "Good");
  EXPECT_NE(h.Rt().LastLoadError().find("DoesNotExist.json"), std::string::npos);
  EXPECT_NE(h.Find("Here"), nullptr);
}

}  // namespace
