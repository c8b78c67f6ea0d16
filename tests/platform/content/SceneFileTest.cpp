// Scene files: what they build, and the one clear error for a bad file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/anim/Animator.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/content/SceneFile.h"
#include "platform/core/Layers.h"
#include "platform/services/Error.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Text.h"
#include "support/Harness.h"
#include "support/ScratchDir.h"

using namespace platform;
using stilts::test::Harness;

namespace {

// Has a field of each kind the tests load: numbers, enum, vector, colour, references to a node and
// to a component, and lists. The defaults matter as well, since a key left out of the file must
// leave them alone.
struct Probe : Component {
  enum class Hue { None, Blue, Red };
  float speed = 1;
  int count = 0;
  Hue hue = Hue::None;
  Vec3 offset{};
  Color tint{};
  Ref<Node> target;
  Ref<Text> label;
  std::vector<Ref<Node>> list;
  std::vector<AnimState> steps;
  // Binds each JSON key to a member; a key not named here is an unknown field and fails the load,
  // as the "sped" case shows.
  static void Describe(ComponentType<Probe>& t) {
    t.Field("speed", &Probe::speed)
        .Field("count", &Probe::count)
        .Field("hue", &Probe::hue)
        .Field("offset", &Probe::offset)
        .Field("tint", &Probe::tint)
        .Field("target", &Probe::target)
        .Field("label", &Probe::label)
        .Field("list", &Probe::list)
        .Field("steps", &Probe::steps);
  }
};

// After the harness: its host starts the registry afresh.
void RegisterProbe() {
  auto& r = ComponentRegistry::Instance();
  // Makes a second call against the same registry harmless.
  if (!r.Find("Probe")) {
    // The numbers have to equal the enumerators' own values, because a loaded hue is compared with
    // Probe::Hue::Red, which is 2.
    r.RegisterEnum<Probe::Hue>({{"None", 0}, {"Blue", 1}, {"Red", 2}});
    r.Register<Probe>("Probe");
  }
}

// Player refers to Canvas, which comes later in the file, so references can only be resolved once
// all the nodes exist. A plain path starts at the top of the scene, while "./Model" starts at the
// node that holds the component.
const char* kGood = R"({"nodes": [
  {"name": "Player", "position": [1, 2, 3], "rotation": [0, 90, 0], "layer": "Water", "tag": "Player",
   "components": [{"type": "Probe", "speed": 2.5, "count": 3, "hue": "Red", "offset": [0, 1, 0], "tint": "#FF8000",
                   "target": "Canvas/Coin", "label": "Canvas/Coin/Text", "list": ["./Model", "Canvas"],
                   "steps": [{"name": "Jump", "clip": "hop"}]}],
   "children": [{"name": "Model", "active": false}]},
  {"name": "Canvas", "children": [{"name": "Coin", "children": [
     {"name": "Text", "components": [{"type": "Text", "text": "0"}]}]}]}
]})";

TEST(SceneFileTest, BuildsNodesComponentsFieldsAndReferences) {
  Harness h;
  RegisterProbe();
  Scene& s = h.SceneFromText(kGood);
  Node* player = s.Find("Player");
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->Layer(), Layers::kWater);
  EXPECT_EQ(player->Tag(), "Player");
  // A turn of 90 degrees about y points Forward along +x.
  EXPECT_NEAR(player->Forward().x, 1.0f, 1e-5f);
  // Find has to reach inactive nodes too, or this would dereference null.
  EXPECT_FALSE(s.Find("Player/Model")->ActiveSelf());
  auto* p = player->GetComponent<Probe>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->speed, 2.5f);
  EXPECT_EQ(p->count, 3);
  EXPECT_EQ(p->hue, Probe::Hue::Red);
  EXPECT_FLOAT_EQ(p->tint.r, 1.0f);
  // The green byte 80 is hexadecimal, 128 in decimal, and is divided by 255.
  EXPECT_FLOAT_EQ(p->tint.g, 128 / 255.0f);
  EXPECT_FLOAT_EQ(p->tint.b, 0.0f);
  EXPECT_EQ(p->target.Get(), s.Find("Canvas/Coin"));
  // The path names a node, but the field is a Ref<Text>, so the loader looks up the matching
  // component on that node.
  EXPECT_EQ(p->label.Get(), s.Find("Canvas/Coin/Text")->GetComponent<Text>());
  ASSERT_EQ(p->list.size(), 2u);
  EXPECT_EQ(p->list[0].Get(), s.Find("Player/Model"));
  ASSERT_EQ(p->steps.size(), 1u);
  EXPECT_EQ(p->steps[0].clip, "hop");
}

TEST(SceneFileTest, BadFilesGiveOneErrorNamingFilePlaceAndProblem) {
  // The brackets balance, so the text is valid JSON and only the depth limit can refuse it. A case
  // below keeps a pointer into this string, so it must outlive the table.
  const std::string kDeep =
      std::string(R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "list": )") +
      std::string(300, '[') + std::string(300, ']') + "}]}]}";
  struct Case {
    const char* name;
    const char* json;
    const char* place;    // expected in the message
    const char* problem;  // expected in the message
  };
  // Range checks have to come before narrowing: cut to 32 bits, 4294967297 becomes 1, which is
  // Blue, and 4294967296 becomes 0. In the same way 1e39 is a good double but too large for a
  // float. 1e400 does not even fit a double, so the JSON parser refuses it and the message gives
  // the file but no node.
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
      // A number outside the names is no value of the enum either.
      {"enum number past its names",
       R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "hue": 9}]}]})", ".hue",
       "9 is not a known value (expected None (0), Blue (1), Red (2))"},
      {"enum number below its names",
       R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "hue": -1}]}]})", ".hue",
       "-1 is not a known value"},
      {"colour with a letter past f",
       R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "tint": "#12zz34"}]}]})",
       "components[0](Probe).tint", "expected a colour \"#rrggbb\", found \"#12zz34\""},
      {"colour with a sign",
       R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "tint": "#-00001"}]}]})",
       "components[0](Probe).tint", "expected a colour"},
      {"bad vector", R"({"nodes": [{"name": "A", "position": [1, 2]}]})", "nodes[0](A).position",
       "list of 3 numbers"},
      {"unknown layer", R"({"nodes": [{"name": "A", "layer": "Lava"}]})", "nodes[0](A)",
       "unknown layer"},
      {"no nodes", R"({"node": []})", "top level", "\"nodes\" list"},
      // Numbers that would not survive being read into a float or an int.
      {"position past float", R"({"nodes": [{"name": "A", "position": [0, 1e39, 0]}]})",
       "nodes[0](A).position", "the number 1e+39 is out of range"},
      {"infinite position", R"({"nodes": [{"name": "A", "position": [0, 1e400, 0]}]})", "Bad.json",
       "number overflow parsing '1e400'"},
      {"huge scale", R"({"nodes": [{"name": "A", "scale": 1e39}]})", "nodes[0](A).scale",
       "out of range"},
      {"rotation past the limit", R"({"nodes": [{"name": "A", "rotation": [0, 2e6, 0]}]})",
       "nodes[0](A).rotation", "from -1000000 to 1000000"},
      {"float field",
       R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "speed": -1e39}]}]})",
       "components[0](Probe).speed", "out of range"},
      {"vector field",
       R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "offset": [1e300, 0, 0]}]}]})",
       "components[0](Probe).offset", "out of range"},
      {"integer past 32 bits",
       R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "count": 18446744073709551615}]}]})",
       "components[0](Probe).count", "18446744073709551615 is out of range"},
      {"enum past 32 bits",
       R"({"nodes": [{"name": "A", "components": [{"type": "Probe", "hue": 4294967297}]}]})",
       "components[0](Probe).hue", "out of range"},
      {"layer past 32 bits", R"({"nodes": [{"name": "A", "layer": 4294967296}]})", "nodes[0](A)",
       "unknown layer"},
      {"control bytes quoted", "{\"nodes\": [{\"name\": \"A\", \"tag\\u0001\\u001b[2J\": 1}]}",
       "nodes[0](A)", "unknown key \"tag\\x01\\x1b[2J\""},
      {"deep nesting", kDeep.c_str(), "line 1, column", "nest deeper than 256 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new harness for each case resets the registry, so Probe has to be registered again after
    // it.
    Harness h;
    RegisterProbe();
    Scene& s = h.NewScene("Bad");
    try {
      SceneFile::BuildFromText(c.json, "Bad.json", s);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      std::string m = e.what();
      // rfind with position 0 only matches at the very start, so the message must begin with the
      // file name.
      EXPECT_EQ(m.rfind("Bad.json", 0), 0u) << m;
      EXPECT_NE(m.find(c.place), std::string::npos) << m;
      EXPECT_NE(m.find(c.problem), std::string::npos) << m;
    }
    // Holds even when the bad part comes after a node has been started, as with an unknown field
    // on A: a failed build takes back what it made.
    EXPECT_EQ(s.NodeCount(), 0u) << "nothing is left half-built";
  }
}

// Hostile files on disk: each ends in one error, in bounded time and memory.
TEST(SceneFileTest, HostileFilesStopWithOneErrorNamingTheLimit) {
  stilts::test::ScratchDir dir;
  const auto& content = dir.Path();
  std::filesystem::create_directories(content / "scenes");
  std::filesystem::create_directories(content / "prefabs");
  // The temporary stream closes at the end of the statement, so the file is complete before
  // anything reads it. Binary mode keeps the bytes as given.
  auto write = [&](const std::string& rel, const std::string& text) {
    std::ofstream(content / rel, std::ios::binary) << text;
  };
  // 100000 nested lists: a recursive reader overflows its stack.
  write("scenes/Deep.json",
        R"({"nodes": [{"name": "A", "position": )" + std::string(100000, '[') + "]}]}");
  // Each prefab includes the next twice: 2^31 nodes if nothing stops it.
  for (int i = 0; i < 31; ++i)
    write("prefabs/p" + std::to_string(i) + ".json",
          R"({"name": "P", "children": [{"include": "prefabs/p)" + std::to_string(i + 1) +
              R"(.json"}, {"include": "prefabs/p)" + std::to_string(i + 1) + R"(.json"}]})");
  // Ends the chain: p0 to p30 each double the count, so a full expansion would hold 2^31 of these
  // leaves.
  write("prefabs/p31.json", R"({"name": "Leaf"})");
  write("scenes/Doubling.json", R"({"nodes": [{"include": "prefabs/p0.json"}]})");
  // A folder with a file's name: the path exists and looks right, but there is nothing to read as
  // text.
  std::filesystem::create_directories(content / "scenes/Folder.json");
  // 5 << 20 is 5242880 characters, over the limit of 4194304 bytes. The rest is a well-formed
  // empty scene, so size is the only reason to refuse it.
  write("scenes/Huge.json", R"({"nodes": [], "//": ")" + std::string(5 << 20, 'x') + R"("})");
  write("scenes/IncludesAFolder.json", R"({"nodes": [{"include": "scenes/Folder.json"}]})");
  // Includes that pile colliders in one place: ten of ten boxes at the same spot.
  write("prefabs/box.json",
        R"({"name": "Box", "components": [{"type": "BoxCollider", "isTrigger": true}]})");
  {
    std::string ten = R"({"name": "Ten", "children": [)";
    for (int i = 0; i < 10; ++i)
      ten += std::string(i ? "," : "") + R"({"include": "prefabs/box.json"})";
    write("prefabs/ten.json", ten + "]}");
    std::string piled = R"({"nodes": [)";
    // Ten includes of ten boxes put 100 colliders at (3.2, 0.5, 7.9), over the limit of 64. The
    // message gives the unit cell, (3, 0, 7), not the exact position.
    for (int i = 0; i < 10; ++i)
      piled += std::string(i ? "," : "") +
               R"({"include": "prefabs/ten.json", "position": [3.2, 0.5, 7.9]})";
    write("scenes/Piled.json", piled + "]}");
  }

  RuntimeOptions ro;
  // Set before the harness is built, since the includes in these files are looked up under this
  // folder.
  ro.contentDir = content;
  Harness h(ro);
  struct Case {
    const char* file;
    const char* expected;
  };
  // Column 291 follows from the limit of 256 levels. In Deep.json 37 characters come before the
  // run of brackets and three levels are already open, so the 254th bracket opens level 257, at
  // column 37 + 254.
  const Case cases[] = {
      {"scenes/Deep.json", "scenes/Deep.json: line 1, column 291: lists and objects nest deeper"},
      {"scenes/Doubling.json", "builds more than 200000 nodes (the limit"},
      {"scenes/Folder.json", "scenes/Folder.json: is a directory, not a file"},
      {"scenes/Huge.json", "scenes/Huge.json: is larger than the limit of 4194304 bytes"},
      {"scenes/IncludesAFolder.json", "include failed: scenes/Folder.json: is a directory"},
      {"scenes/Piled.json",
       "more than 64 colliders within one unit of (3, 0, 7) (the limit; the physics would test "
       "each pair of them every step"},
      // A scene name with a control byte (from an option or an address) is shown escaped.
      {"scenes/Sh\x1b[2Jop.json", "scenes/Sh\\x1b[2Jop.json: cannot open the file"},
  };
  // One harness serves all the cases, so a refused file must not spoil the load of the next one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Scene& s = h.NewScene("Hostile");
    try {
      SceneFile::Build(content / c.file, s);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
    // Checked after Doubling.json too, which is stopped only once it has asked for more than
    // 200000 nodes: none of them may stay behind.
    EXPECT_EQ(s.NodeCount(), 0u);
  }
}

// The later uses of a plain include are stamped from its first reading: each
// copy carries what the file says and its own name and place; an include with
// references or children is read the usual way every time.
TEST(SceneFileTest, RepeatedIncludesAreBuiltAsTheFileSaysEveryTime) {
  stilts::test::ScratchDir dir;
  std::filesystem::create_directories(dir.Path() / "prefabs");
  auto write = [&](const std::string& rel, const std::string& text) {
    std::ofstream(dir.Path() / rel) << text;
  };
  // The second Probe sets little, so that values leaking from the first one, or from an earlier
  // copy, would show against its defaults.
  write("prefabs/thing.json", R"({"name": "Thing", "tag": "Pick", "layer": "Water", "scale": 2,
      "rotation": [0, 90, 0], "components": [
        {"type": "Probe", "speed": 2.5, "count": 3, "hue": "Red", "offset": [0, 1, 0], "tint": "#FF8000"},
        {"type": "Probe", "enabled": false, "count": 7}]})");
  // The reference has to be resolved for each copy, so this file cannot simply be stamped.
  write("prefabs/linked.json",
        R"({"name": "Linked", "components": [{"type": "Probe", "target": "Anchor"}]})");
  write("prefabs/parent.json", R"({"name": "Parent", "children": [{"name": "Kid"}]})");
  RuntimeOptions ro;
  ro.contentDir = dir.Path();
  Harness h(ro);
  RegisterProbe();
  // The third include of thing.json gives neither name nor position, so it keeps the file's name,
  // "Thing", and stays at the origin. A2 also overrides the rotation that the file sets.
  Scene& s = h.SceneFromText(R"({"nodes": [{"name": "Anchor"},
      {"include": "prefabs/thing.json", "name": "A1", "position": [1, 2, 3]},
      {"include": "prefabs/thing.json", "name": "A2", "position": [4, 5, 6], "rotation": [0, 0, 45]},
      {"include": "prefabs/thing.json"},
      {"include": "prefabs/linked.json", "name": "L1"},
      {"include": "prefabs/linked.json", "name": "L2"},
      {"include": "prefabs/parent.json", "name": "P1"},
      {"include": "prefabs/parent.json", "name": "P2"}]})");
  // Turns a node into text so that copies can be compared in one step. Name and position are left
  // out because they are meant to differ between copies.
  const auto describe = [](Node* n) {
    char buf[256];
    std::string out = n->Tag() + " " + std::to_string(n->Layer());
    const Vec3 sc = n->LocalScale(), r = n->LocalEulerAngles();
    std::snprintf(buf, sizeof buf, " %g %g %g / %.1f %.1f %.1f", sc.x, sc.y, sc.z, r.x, r.y, r.z);
    out += buf;
    for (int i = 0; i < n->ComponentCount(); ++i) {
      // The cast is not checked, so this may only be given nodes whose components are all Probes.
      auto* p = dynamic_cast<Probe*>(n->ComponentAt(i));
      // The order is enabled, speed, count, hue, offset.y, then red, green and blue; the strings
      // searched for below rely on it.
      std::snprintf(buf, sizeof buf, " [%d %g %d %d %g %g %g %g]", p->Enabled() ? 1 : 0, p->speed,
                    p->count, static_cast<int>(p->hue), p->offset.y, p->tint.r, p->tint.g,
                    p->tint.b);
      out += buf;
    }
    return out;
  };
  Node* a1 = s.Find("A1");
  Node* a2 = s.Find("A2");
  Node* a3 = s.Find("Thing");
  ASSERT_TRUE(a1 && a2 && a3);
  EXPECT_EQ(a1->ComponentCount(), 2);
  // Enabled, speed 2.5, count 3, hue 2 for Red, offset.y 1 and red 1. The text stops before green,
  // whose 128/255 has no short form.
  EXPECT_NE(describe(a1).find("[1 2.5 3 2 1 1 "), std::string::npos) << describe(a1);
  // The disabled Probe: count 7 from the file, and the defaults for the rest, speed 1, hue 0 and
  // offset.y 0.
  EXPECT_NE(describe(a1).find("[0 1 7 0 0 "), std::string::npos) << describe(a1);
  const std::string a2Own = describe(a2);
  EXPECT_EQ(describe(a3), describe(a1));
  // A2 has its own rotation, so only the part from the first bracket on, the components, can be
  // the same as A1's.
  EXPECT_EQ(a2Own.substr(a2Own.find('[')), describe(a1).substr(describe(a1).find('[')));
  EXPECT_NEAR(a2->LocalEulerAngles().z, 45, 1e-3);
  EXPECT_EQ(a1->LocalPosition().z, 3);
  EXPECT_EQ(a2->LocalPosition().x, 4);
  EXPECT_EQ(a3->LocalPosition().x, 0);
  for (const char* name : {"L1", "L2"}) {
    auto* p = s.Find(name)->GetComponent<Probe>();
    // Both copies must point at the one Anchor of the scene, the second as well as the first.
    EXPECT_EQ(p->target.Get(), s.Find("Anchor")) << name;
  }
  // The second use of an include with children must bring the child along.
  EXPECT_NE(s.Find("P2/Kid"), nullptr);
}

// Parsed files are kept between loads: a file edited in place, even to the
// same size, must still be built as it now says, and one that turns bad fails.
TEST(SceneFileTest, AFileEditedBetweenLoadsIsBuiltAsItNowSays) {
  stilts::test::ScratchDir dir;
  std::filesystem::create_directories(dir.Path() / "prefabs");
  const auto thing = dir.Path() / "prefabs/thing.json";
  auto write = [&](const std::string& text) { std::ofstream(thing) << text; };
  RuntimeOptions ro;
  ro.contentDir = dir.Path();
  Harness h(ro);
  RegisterProbe();
  const char* scene = R"({"nodes": [{"include": "prefabs/thing.json", "name": "T"}]})";
  // Loads the whole scene again on each call, so each call is one more chance to pick up an
  // outdated reading of the file.
  const auto countOf = [&] {
    return h.SceneFromText(scene).Find("T")->GetComponent<Probe>()->count;
  };
  write(R"({"name": "Thing", "components": [{"type": "Probe", "count": 3}]})");
  EXPECT_EQ(countOf(), 3);
  // Loading the unchanged file a second time must give the same answer.
  EXPECT_EQ(countOf(), 3);
  // 3 and 8 are both one character, so the file keeps its length and a check of the size alone
  // would miss the edit.
  write(R"({"name": "Thing", "components": [{"type": "Probe", "count": 8}]})");
  EXPECT_EQ(countOf(), 8);
  // The closing brace is gone, so the text is no longer JSON. The load has to throw and not fall
  // back on the last good reading.
  write(R"({"name": "Thing", "components": [{"type": "Probe", "count": 8}])");
  EXPECT_THROW(countOf(), Error);
}

TEST(SceneFileTest, FailedLoadKeepsTheCurrentScene) {
  Harness h;
  h.Rt().RegisterSceneBuilder("Good", [](Scene& s) { s.CreateNode("Here"); });
  h.Rt().LoadSceneNow("Good");
  // Only asks for the load; the attempt, and its failure, come with the next Step. No builder has
  // this name, so the runtime looks for a scene file and the error names DoesNotExist.json.
  h.Rt().RequestLoad("DoesNotExist");
  h.Step();
  EXPECT_EQ(h.Rt().ActiveScene()->Name(), "Good");
  EXPECT_NE(h.Rt().LastLoadError().find("DoesNotExist.json"), std::string::npos);
  // The node is still there, so the old scene was not cleared before the new one was known to be
  // good.
  EXPECT_NE(h.Find("Here"), nullptr);
}

}  // namespace

namespace {

// A generator with a checker: a row of marked nodes, `count` long.
int g_rowsBuilt = 0;
// Registers two functions under one type name: the first builds the row, the second only checks
// the parameters. They are separate so that the check can run at the load even when the building
// is put off.
void RegisterRow() {
  SceneFile::RegisterGenerator(
      "TestRow",
      [](const Json& params, Node* node, LoadContext&) {
        // Counts runs of the builder, not cells, so a test can tell how many layouts were really
        // built. Tests set it to 0 first because it is shared.
        ++g_rowsBuilt;
        for (int i = 0; i < params.at("count").get<int>(); ++i)
          node->CreateChild("Cell" + std::to_string(i));
      },
      [](const Json& params, LoadContext&) {
        // contains has to be tested first: reading a missing key from a const Json with [] is not
        // allowed.
        if (!params.contains("count") || params["count"].get<int>() < 1)
          throw FieldError("a row needs a count of at least 1");
      });
}

TEST(SceneFileDeferredTest, AGeneratedSubtreeOnAnInactiveNodeIsBuiltWhenTheNodeIsFirstActivated) {
  Harness h;
  RegisterRow();
  g_rowsBuilt = 0;
  Scene& s = h.SceneFromText(R"({"nodes": [
      {"name": "Shown", "generate": {"type": "TestRow", "count": 2}},
      {"name": "Hidden", "active": false, "generate": {"type": "TestRow", "count": 3}},
      {"name": "Never", "active": false, "generate": {"type": "TestRow", "count": 4}}]})");
  h.Start();
  EXPECT_EQ(g_rowsBuilt, 1) << "only the active node's row is built at the load";
  // The three nodes of the file and the two cells under Shown; the seven cells of the other two
  // rows do not exist yet.
  EXPECT_EQ(s.NodeCount(), 3u + 2u);
  Node* hidden = s.Find("Hidden");
  // The row is built inside this call, as the children are counted straight after it without a
  // Step.
  hidden->SetActive(true);
  EXPECT_EQ(hidden->ChildCount(), 3);
  // Switching off and on again must find the build already used up, or the row would get three
  // more cells.
  hidden->SetActive(false);
  hidden->SetActive(true);
  EXPECT_EQ(hidden->ChildCount(), 3) << "built once";
  EXPECT_EQ(g_rowsBuilt, 2);
  // Only Never is still waiting, as Hidden's entry was taken off the list when it was built.
  EXPECT_EQ(s.PendingBuildCount(), 1u) << "the layout never shown is never built";
}

// Counts what the runtime calls on it.
struct CallCount : Component {
  // Plain counters, so a call made twice shows as 2 where a flag would hide it.
  int awake = 0, enabled = 0, started = 0;
  void Awake() override { ++awake; }
  void OnEnable() override { ++enabled; }
  void Start() override { ++started; }
};

// The components of a layout built when shown are woken, enabled and started
// once each, as if they had been there from the load; an inactive node among
// them waits for its own activation.
TEST(SceneFileDeferredTest, WhatABuildWhenShownMakesIsActivatedOnce) {
  Harness h;
  SceneFile::RegisterGenerator(
      "TestCounted",
      [](const Json&, Node* node, LoadContext&) {
        // Each cell has a child with a component of its own, so the calls must reach the deeper
        // level as well. The third cell is switched off before its components are added, so
        // nothing under it is active when the build ends.
        for (int i = 0; i < 3; ++i) {
          Node* cell = node->CreateChild("Cell" + std::to_string(i));
          if (i == 2) cell->SetActive(false);
          cell->AddComponent<CallCount>();
          cell->CreateChild("Inner")->AddComponent<CallCount>();
        }
      },
      [](const Json&, LoadContext&) {});
  Scene& s = h.SceneFromText(R"({"nodes": [
      {"name": "Before", "components": []},
      {"name": "Hidden", "active": false, "generate": {"type": "TestCounted"}}]})");
  Node* before = s.Find("Before");
  // Moved under the inactive node before the start, so this node is already a child when the
  // generator runs. It must be woken by the same activation as the new cells, and not a second
  // time because of the build.
  before->SetParent(s.Find("Hidden"));
  before->AddComponent<CallCount>();
  h.Start();
  Node* hidden = s.Find("Hidden");
  hidden->SetActive(true);
  // Lets a frame run so that Start has been called by the time the counts are read.
  h.Step();
  // Before comes first, at index 0, followed by the three generated cells at 1 to 3.
  ASSERT_EQ(hidden->ChildCount(), 4);
  const auto counts = [](Node* n) {
    auto* c = n->GetComponent<CallCount>();
    return std::to_string(c->awake) + "/" + std::to_string(c->enabled) + "/" +
           std::to_string(c->started);
  };
  EXPECT_EQ(counts(hidden->GetChild(0)), "1/1/1") << "a node there before the build";
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(counts(hidden->GetChild(i)), "1/1/1") << i;
    EXPECT_EQ(counts(hidden->GetChild(i)->GetChild(0)), "1/1/1") << i;
  }
  // The third cell, the one its generator switched off.
  Node* off = hidden->GetChild(3);
  // Not even woken: a node that is inactive itself gets none of the three calls when its parent is
  // shown.
  EXPECT_EQ(counts(off), "0/0/0");
  off->SetActive(true);
  h.Step();
  EXPECT_EQ(counts(off), "1/1/1");
  EXPECT_EQ(counts(off->GetChild(0)), "1/1/1");
}

// The count of 0 is caught by the checker during the load. Without that the mistake would stay
// hidden until somebody activated the node.
TEST(SceneFileDeferredTest, ABadGeneratorEntryOnAnInactiveNodeStillFailsTheLoad) {
  Harness h;
  RegisterRow();
  try {
    // The second argument is the file name that the error has to report for this text.
    h.SceneFromText(R"({"nodes": [
        {"name": "Hidden", "active": false, "generate": {"type": "TestRow", "count": 0}}]})",
                    "scenes/Bad.json");
    FAIL() << "the load should fail";
  } catch (const Error& e) {
    std::string m = e.what();
    EXPECT_NE(m.find("scenes/Bad.json"), std::string::npos) << m;
    EXPECT_NE(m.find("Hidden"), std::string::npos) << m;
    EXPECT_NE(m.find("count of at least 1"), std::string::npos) << m;
  }
}

// Copies of one prefab laid by a generator are stamped from the values of the
// first copy's reading: taken before that copy is woken (its Awake changes
// them), and each as its own field left it (a field set through code builds on
// the one before it), so every copy is the file's, woken once.
struct Ripening : Component {
  // Built so that a copy taken at the wrong moment gives a wrong number: waking changes count, and
  // one of its fields adds to a value instead of setting it.
  int count = 0;
  std::vector<int> marks;
  int woken = 0;
  void Awake() override {
    // Running twice, or on a value stamped after waking, would multiply by 100 instead of 10.
    count *= 10;
    ++woken;
  }
  // "plus" adds to whatever count holds, so it depends on count having been set before it: 3, then
  // 3 + 4 = 7.
  static void Describe(ComponentType<Ripening>& t) {
    t.Field("count", &Ripening::count)
        .Custom("plus", [](Ripening& r, const Json& j, LoadContext&) { r.count += j.get<int>(); })
        .Field("marks", &Ripening::marks);
  }
};

TEST(SceneFileDeferredTest, StampedCopiesAreTheFilesWhetherBuiltAtTheLoadOrWhenShown) {
  stilts::test::ScratchDir dir;
  std::filesystem::create_directories(dir.Path() / "prefabs");
  std::ofstream(dir.Path() / "prefabs/ripe.json")
      << R"({"name": "Ripe", "components": [{"type": "Ripening", "count": 3, "plus": 4,
                                             "marks": [1, 2]}]})";
  RuntimeOptions ro;
  ro.contentDir = dir.Path();
  Harness h(ro);
  // Comes after the harness, which starts the registry afresh.
  ComponentRegistry::Instance().Register<Ripening>("Ripening");
  SceneFile::RegisterGenerator(
      "TestCopies",
      [](const Json&, Node* node, LoadContext& ctx) {
        for (int i = 0; i < 5; ++i) {
          std::string name = "C";
          name += std::to_string(i);
          // Each copy gets its own name and place, 2 units apart along x; the first is read from
          // the file and gives the values for the others.
          SceneFile::BuildInclude("prefabs/ripe.json", name, {static_cast<float>(i) * 2, 0, 0},
                                  node, ctx);
        }
      },
      [](const Json&, LoadContext&) {});
  // The same generator is used twice: once during the load, and once later, when the node is shown
  // and the load is long over.
  Scene& s = h.SceneFromText(R"({"nodes": [
      {"name": "AtLoad", "generate": {"type": "TestCopies"}},
      {"name": "WhenShown", "active": false, "generate": {"type": "TestCopies"}}]})");
  h.Start();
  s.Find("WhenShown")->SetActive(true);
  h.Step();
  for (const char* group : {"AtLoad", "WhenShown"}) {
    SCOPED_TRACE(group);
    Node* g = s.Find(group);
    ASSERT_EQ(g->ChildCount(), 5);
    for (int i = 0; i < 5; ++i) {
      auto* r = g->GetChild(i)->GetComponent<Ripening>();
      ASSERT_NE(r, nullptr);
      // Each copy starts from 7 and is woken once. A stamp taken after the first copy's Awake
      // would start from 70 and end at 700.
      EXPECT_EQ(r->count, 70) << "copy " << i << ": (3 + 4) * 10";
      EXPECT_EQ(r->woken, 1) << i;
      EXPECT_EQ(r->marks, (std::vector<int>{1, 2})) << i;
      EXPECT_EQ(g->GetChild(i)->LocalPosition().x, 2.0f * i);
    }
    // Changes the list of one copy and looks at its neighbour, which would have three marks if the
    // copies shared storage.
    g->GetChild(2)->GetComponent<Ripening>()->marks.push_back(9);
    EXPECT_EQ(g->GetChild(3)->GetComponent<Ripening>()->marks.size(), 2u) << "each its own";
  }
}

}  // namespace
