/*
 * Expands short track texts into JSON scene nodes and checks where the pieces land, then builds
 * whole tracks as live node trees. The geometry tests run TrackLevel::Parse and
 * TrackGenerator::Expand and pick pieces out with ByPrefix and Component, whose pointers reach
 * into the expansion, so that json has to outlive them. Overlaps are tested on the parsed level
 * through CheckLayout, without expanding it. The build tests load scenes whose nodes carry a
 * "generate" entry, and either compare the resulting trees as text or read the error that stopped
 * the load.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/ShippedContent.h"
#include "levels/TrackGenerator.h"
#include "levels/TrackLevel.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/core/Node.h"
#include "platform/math/Math.h"
#include "platform/services/Error.h"
#include "platform/widgets/MeshShape.h"
#include "support/Harness.h"
#include "support/ScratchDir.h"
#include "support/TextFile.h"

namespace stilts::app {
namespace {

using nlohmann::json;
using platform::Vec3;

// Reads the position as written, relative to the node's parent: a cube's value is an offset within
// its stack or wall. The key has to be there, since looking up a missing key in a const json is
// undefined.
Vec3 Pos(const json& n) {
  return {n["position"][0].get<float>(), n["position"][1].get<float>(),
          n["position"][2].get<float>()};
}
// The countdown sits behind the && so that it moves on matching names alone. With nth 1 the first
// match compares 1 with 0 and leaves 0, and the second match is returned. Children are not
// searched, and too few matches give null.
const json* ByPrefix(const json& nodes, const std::string& prefix, int nth = 0) {
  for (const json& n : nodes)
    if (n["name"].get<std::string>().rfind(prefix, 0) == 0 && nth-- == 0) return &n;
  return nullptr;
}
// Null covers both a node without a components array and one lacking this type, so callers can use
// the result as a plain test for presence. Of several components of one type the first is
// returned.
const json* Component(const json& n, const std::string& type) {
  if (!n.contains("components")) return nullptr;
  for (const json& c : n["components"])
    if (c["type"] == type) return &c;
  return nullptr;
}

TEST(TrackGenerator, PairsSitAtTheColumnsSpacingClosedAndSpread) {
  json nodes = TrackGenerator::Expand(
      TrackLevel::Parse("road 2\nstack yellow 3\nstack green 2 wide\nfinish 2\n", "t"));
  // Stacks are told apart by their order in the text: 0 is the yellow one at the default narrow
  // spacing, 1 the green one spread by "wide".
  for (auto [nth, pairs, half] : {std::tuple{0, 3, TrackGenerator::kNarrowHalfSpacing},
                                  std::tuple{1, 2, TrackGenerator::kWideHalfSpacing}}) {
    const json* stack = ByPrefix(nodes, "Stack", nth);
    ASSERT_NE(stack, nullptr);
    const json& cubes = (*stack)["children"];
    ASSERT_EQ(cubes.size(), static_cast<size_t>(pairs * 2));
    // Cubes come left then right, pair after pair, so three pairs fill indices 0/1, 2/3 and 4/5.
    for (size_t i = 0; i < cubes.size(); i += 2) {
      Vec3 l = Pos(cubes[i]), r = Pos(cubes[i + 1]);
      // Mirror images across the centre line: the feet find each lane cube's partner by distance.
      EXPECT_FLOAT_EQ(l.x, -half);
      EXPECT_FLOAT_EQ(r.x, half);
      EXPECT_FLOAT_EQ(l.z, r.z);
      EXPECT_FLOAT_EQ(l.y, 0);
    }
    std::string colour = nth == 0 ? "yellow" : "green";
    // The expansion keeps the cube as an include of its colour's prefab; the prefab's own content
    // is not copied in at this stage.
    EXPECT_EQ(cubes[0]["include"], "prefabs/cube-" + colour + ".json");
  }
}

TEST(TrackGenerator, WallsFillTheirLanesRowByRow) {
  struct Case {
    const char* lane;
    std::vector<float> xs;
  };
  // The outside, left and right lanes share the x of a wide stack's cubes, while middle and full
  // lie on a fixed grid of half units: 3 cubes from -0.5 to 0.5, or 7 from -1.5 to 1.5.
  const float w = TrackGenerator::kWideHalfSpacing;
  const Case cases[] = {{"middle", {-0.5f, 0, 0.5f}},
                        {"outside", {-w, w}},
                        {"left", {-w}},
                        {"right", {w}},
                        {"full", {-1.5f, -1, -0.5f, 0, 0.5f, 1, 1.5f}}};
  for (const Case& c : cases) {
    json nodes = TrackGenerator::Expand(
        TrackLevel::Parse(std::string("wall red 3 ") + c.lane + "\nfinish 1\n", "t"));
    const json* wall = ByPrefix(nodes, "Wall");
    ASSERT_NE(wall, nullptr) << c.lane;
    const json& cubes = (*wall)["children"];
    ASSERT_EQ(cubes.size(), c.xs.size() * 3) << c.lane;
    // Cubes are listed along a row before the next row up, so the remainder gives the column and
    // the whole-number quotient the row. In the middle lane, three wide, cube 7 is column 1 at x 0
    // and row 2 at y 1.
    for (size_t i = 0; i < cubes.size(); ++i) {
      Vec3 p = Pos(cubes[i]);
      EXPECT_FLOAT_EQ(p.x, c.xs[i % c.xs.size()]) << c.lane;
      EXPECT_FLOAT_EQ(p.y, 0.5f * static_cast<float>(i / c.xs.size())) << c.lane;
    }
  }
}

TEST(TrackGenerator, RoadWaterAndFinishPieces) {
  json nodes = TrackGenerator::Expand(
      TrackLevel::Parse("road 5\nstack yellow 1\nwater 2\nroad 3\nfinish 4\n", "t"));
  // The straight before the water is one solid road, from behind the start line.
  const json* road = ByPrefix(nodes, "Road");
  ASSERT_NE(road, nullptr);
  const json* col = Component(*road, "BoxCollider");
  ASSERT_NE(col, nullptr);
  EXPECT_FALSE((*col)["isTrigger"].get<bool>());
  // The one-pair stack adds its pitch and one more unit to the 5 of road, and the pad reaches back
  // behind the start. A road's position is its near end, so it begins at minus the pad and the
  // water begins at the length less the pad.
  float len = 5 + 0.5f * 2 + TrackGenerator::kPairPitch + TrackGenerator::kStartPad;
  EXPECT_NEAR((*col)["size"][2].get<float>(), len, 1e-4);
  EXPECT_NEAR(Pos(*road).z, -TrackGenerator::kStartPad, 1e-4);

  const json* water = ByPrefix(nodes, "Water");
  ASSERT_NE(water, nullptr);
  EXPECT_EQ((*water)["layer"], "Water");
  EXPECT_NEAR(Pos(*water).z, len - TrackGenerator::kStartPad, 1e-4);
  ASSERT_NE(Component(*water, "BoxCollider"), nullptr);
  // Below the water surface, no road: the feet's rays meet water there.
  EXPECT_LT((*Component(*water, "BoxCollider"))["center"][1].get<float>(), 0);

  const json* finish = ByPrefix(nodes, "Finish");
  ASSERT_NE(finish, nullptr);
  const json& steps = (*finish)["children"];
  ASSERT_EQ(steps.size(), 4u);
  for (size_t k = 0; k < steps.size(); ++k) {
    // Step names count from 1, in the order the runner meets them, lowest first.
    EXPECT_EQ(steps[k]["name"], "End" + std::to_string(k + 1));
    const json* b = Component(steps[k], "BlockData");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ((*b)["Tag"], "End");
    // Each step is half a cube higher than the one before.
    EXPECT_FLOAT_EQ((*Component(steps[k], "BoxCollider"))["size"][1].get<float>(),
                    0.5f * static_cast<float>(k + 1));
    // Only the top step ends the attempt whatever the columns still hold.
    EXPECT_EQ(Component(steps[k], "LastStep") != nullptr, k + 1 == steps.size()) << k;
  }
}

// Every shipped level, however tall its columns can grow, ends on its top step.
TEST(TrackGenerator, EveryShippedFinishHasItsTopStepMarked) {
  const std::vector<int> levels = test::ShippedLevels();
  // Without a minimum, an empty list of levels would skip the loop and pass with nothing checked.
  ASSERT_GE(levels.size(), 10u);
  for (int level : levels) {
    char name[32];
    std::snprintf(name, sizeof name, "levels/%02d.track", level);
    SCOPED_TRACE(name);
    const json& nodes = TrackGenerator::ExpandedFile(test::ContentDir() / name, name);
    const json* finish = ByPrefix(nodes, "Finish");
    ASSERT_NE(finish, nullptr);
    const json& steps = (*finish)["children"];
    int marked = 0;
    for (const json& step : steps) marked += Component(step, "LastStep") != nullptr;
    EXPECT_EQ(marked, 1);
    // Together with the count of one, this puts the mark on the last step and on no other.
    EXPECT_NE(Component(steps.back(), "LastStep"), nullptr);
  }
}

TEST(TrackGenerator, TurnsHandTheirZoneTheNewHeadingAndCarryOnFromTheEndPoint) {
  for (bool right : {true, false}) {
    json nodes = TrackGenerator::Expand(
        TrackLevel::Parse(std::string("road 4\nturn ") + (right ? "right" : "left") +
                              "\nroad 2\nstack yellow 1\nfinish 1\n",
                          "t"));
    const json* zone = ByPrefix(nodes, "Turn");
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ((*zone)["layer"], "Ignore Raycast");
    const json* tm = Component(*zone, "TurningMoniter");
    ASSERT_NE(tm, nullptr);
    EXPECT_EQ((*tm)["targetPos"], "./Target");
    EXPECT_EQ((*tm)["controlPoint"], "./Control");
    // The zone holds the heading to turn to, not the amount of turn. Here the two agree because
    // the track sets off at heading 0.
    float heading = (*tm)["playerRotate"][1].get<float>();
    EXPECT_FLOAT_EQ(heading, right ? 90.0f : -90.0f);
    ASSERT_TRUE((*Component(*zone, "BoxCollider"))["isTrigger"].get<bool>());

    // The end point of the turn, in the world.
    Vec3 zonePos = Pos(*zone);
    // Stays at zero if the zone has no Target child, and the strict comparison of its x below then
    // fails. Adding plain offsets is enough at a track's first turn, where the heading is still 0.
    Vec3 target{};
    for (const json& c : (*zone)["children"])
      if (c["name"] == "Target") target = zonePos + Pos(c);
    // A heading of +90 degrees looks along +x: a right turn goes right.
    Vec3 fwd = platform::Quat::Euler(0, heading, 0) * Vec3::Forward();
    EXPECT_NEAR(fwd.x, right ? 1 : -1, 1e-5);
    EXPECT_GT(right ? target.x : -target.x, 0);

    // The stack after the turn lies on the new centre line, 2 units on.
    const json* stack = ByPrefix(nodes, "Stack");
    ASSERT_NE(stack, nullptr);
    Vec3 s = Pos(*stack);
    Vec3 expected = target + fwd * 2.0f;
    EXPECT_NEAR(s.x, expected.x, 1e-4);
    EXPECT_NEAR(s.z, expected.z, 1e-4);
    // The pairs are placed relative to their stack, so the stack itself has to carry the new
    // heading for them to lie across the turned road.
    EXPECT_FLOAT_EQ((*stack)["rotation"][1].get<float>(), heading);
  }
}

// Layouts that come back over their own ground are refused at the piece that
// does it; ones that only pass close by (a U-turn, a zigzag) are not.
TEST(TrackGenerator, ALayoutThatRunsOverItselfIsRefusedAtTheLineWhereItDoes) {
  auto repeat = [](const std::string& lines, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += lines;
    return out;
  };
  struct Case {
    const char* what;
    std::string text;
    const char* expected;  // empty: accepted
  };
  const Case cases[] = {
      {"a U-turn back alongside", "road 4\nturn right\nturn right\nroad 30\nfinish 3\n", ""},
      {"turns that meet edge to edge", "turn left\nturn right\nturn right\nturn left\nfinish 3\n",
       ""},
      {"a zigzag", repeat("road 1\nturn right\nroad 1\nturn left\n", 40) + "finish 3\n", ""},
      {"a square back onto the run-up",
       "turn right\nturn right\nturn right\nturn right\nfinish 3\n",
       "t.track:4: turn: the track runs over itself here, onto the run-up"},
      {"999 right turns", repeat("turn right\n", 999) + "finish 3\n",
       "t.track:4: turn: the track runs over itself"},
      {"a spiral across its first road",
       "road 10\nturn right\nroad 2\nturn right\nroad 2\nturn right\nroad 6\nstack yellow 2\n"
       "finish 3\n",
       "t.track:7: road: the track runs over itself here, onto the piece of line 1"},
      {"a road back across the run-up and the first road names the earlier",
       "road 2\nroad 2\nroad 2\nturn right\nroad 1\nturn right\nroad 1\nturn right\nroad 12\n"
       "finish 3\n",
       "t.track:9: road: the track runs over itself here, onto the run-up"},
      {"finish steps on an earlier road",
       "road 10\nturn right\nturn right\nroad 1\nturn right\nfinish 20\n",
       "t.track:6: finish: the track runs over itself here, onto the piece of line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Parsed outside the try, so that a text the parser rejects fails the test instead of passing
    // for a refused layout.
    const TrackLevel level = TrackLevel::Parse(c.text, "t.track");
    try {
      TrackGenerator::CheckLayout(level, "t.track");
      EXPECT_STREQ(c.expected, "") << "accepted";
    } catch (const platform::Error& e) {
      // An error is right only for a case that expects one. The expected text has to open the
      // message but need not be all of it, which lets the 999 turns leave out what was run onto.
      EXPECT_NE(*c.expected, '\0') << e.what();
      if (*c.expected) {
        EXPECT_EQ(std::string(e.what()).rfind(c.expected, 0), 0u) << e.what();
      }
    }
  }
}

// A subtree as text: names, placements, activity and component types, in order.
void Dump(const platform::Node& n, std::string& out, int depth = 0) {
  char buf[160];
  const Vec3 p = n.LocalPosition(), r = n.LocalEulerAngles();
  // The empty string padded to depth * 2 makes the indent, four spaces at depth 2. The same node
  // hung one level deeper therefore gives different text.
  std::snprintf(buf, sizeof buf, "%*s%s %.4f %.4f %.4f / %.2f %.2f %.2f %d:", depth * 2, "",
                n.Name().c_str(), p.x, p.y, p.z, r.x, r.y, r.z, n.ActiveSelf() ? 1 : 0);
  out += buf;
  for (const auto& c : n.Components()) {
    out += ' ';
    out += platform::ComponentRegistry::Instance().NameOf(c.get());
    // A type name alone would let two boxes of different size, place or colour compare equal, so a
    // mesh's own values go into the text too.
    if (auto* m = dynamic_cast<const platform::MeshShape*>(c.get())) {
      std::snprintf(buf, sizeof buf, "(%g %g %g @ %g %g %g #%g %g %g %d)", m->size.x, m->size.y,
                    m->size.z, m->center.x, m->center.y, m->center.z, m->color.r, m->color.g,
                    m->color.b, static_cast<int>(m->kind));
      out += buf;
    }
  }
  out += '\n';
  for (int i = 0; i < n.ChildCount(); ++i) Dump(*n.GetChild(i), out, depth + 1);
}

// A layout built when first shown (after the load only checked it) is the one
// built at once at the load, and the one the track's expansion describes.
TEST(TrackGeneratorBuild, ALayoutBuiltWhenShownEqualsOneBuiltAtTheLoadAndItsExpansion) {
  for (const char* file : {"levels/04.track", "levels/10.track"}) {
    SCOPED_TRACE(file);
    stilts::test::Harness h;
    const std::string gen = std::string(R"({"type": "Track", "file": ")") + file + "\"}";
    const json fresh = TrackGenerator::ExpandedFile(test::ContentDir() / file, file);
    // Three routes to one track: Later is inactive and so only checked at the load, Now is built
    // during it, and Fresh holds the expansion as ordinary children with no generator involved.
    platform::Scene& s = h.SceneFromText(json{
        {"nodes",
         {json::parse(R"({"name": "Later", "active": false, "generate": )" + gen + "}"),
          json::parse(R"({"name": "Now", "generate": )" + gen + "}"),
          json{{"name", "Fresh"},
               {"children", fresh}}}}}.dump());
    h.Start();
    platform::Node* later = s.Find("Later");
    ASSERT_NE(later, nullptr);
    // Proves that neither the load nor the start built the hidden layout; otherwise the comparison
    // would be between two builds made at the load.
    EXPECT_EQ(later->ChildCount(), 0);
    // Activation builds the layout within this call: its children are read straight after, with no
    // frame stepped.
    later->SetActive(true);
    std::string a, b, c;
    // The children are dumped rather than the three parents, whose names and generators differ.
    for (int i = 0; i < later->ChildCount(); ++i) Dump(*later->GetChild(i), a);
    for (int i = 0; i < s.Find("Now")->ChildCount(); ++i) Dump(*s.Find("Now")->GetChild(i), b);
    for (int i = 0; i < s.Find("Fresh")->ChildCount(); ++i) Dump(*s.Find("Fresh")->GetChild(i), c);
    // Three empty trees would also compare equal, so a real number of pieces is required first.
    EXPECT_GT(later->ChildCount(), 10);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
  }
}

// The load checks each kind of piece once, from a short sample of the first
// layout that uses it: a prefab broken in a colour one layout uses only late,
// or only in a wall, still stops the load, naming that layout.
TEST(TrackGeneratorBuild, ABrokenCubeOfAnyColourALayoutUsesStopsTheLoad) {
  namespace fs = std::filesystem;
  // Yellow is in both layouts and the first one in the scene is named. Green appears only in
  // Late's wall and red only in its last stack. Blue is used by neither, so its damaged prefab
  // goes unnoticed.
  const struct {
    const char* broken;  // colour whose cube prefab is damaged
    const char* where;   // the layout named, or nullptr: the load succeeds
  } cases[] = {{"yellow", "nodes[0](First)"},
               {"green", "nodes[1](Late)"},
               {"red", "nodes[1](Late)"},
               {"blue", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.broken);
    stilts::test::ScratchDir dir;
    fs::create_directories(dir.Path() / "prefabs");
    fs::create_directories(dir.Path() / "levels");
    for (const char* colour : {"yellow", "green", "red", "blue"}) {
      const std::string name = std::string("prefabs/cube-") + colour + ".json";
      fs::copy_file(test::ContentDir() / name, dir.Path() / name);
    }
    // A size that is not a number, in the damaged colour's collider.
    const std::string damaged = std::string("prefabs/cube-") + c.broken + ".json";
    std::string text = stilts::test::ReadText(dir.Path() / damaged);
    // Has to match the shipped prefab's spelling to the space. If the prefab is reformatted, the
    // assertion below stops the test before it runs with nothing damaged.
    const std::string good = "\"size\": [0.5, 0.5, 0.5]";
    const size_t at = text.find(good);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, good.size(), "\"size\": \"large\"");
    // The unnamed stream closes at the end of the statement, so the file is complete on disk
    // before the load reads it. The two track files below rely on the same.
    std::ofstream(dir.Path() / damaged) << text;
    std::ofstream(dir.Path() / "levels" / "first.track")
        << "road 2\nstack yellow 2\nwater 1\nturn right\nfinish 2\n";
    std::ofstream(dir.Path() / "levels" / "late.track")
        << "road 2\nstack yellow 2\nstack yellow 3 wide\nroad 1\nturn left\nstack yellow 1\n"
           "wall green 1 middle\nwater 2\nstack red 2\nfinish 3\n";
    platform::RuntimeOptions o;
    o.contentDir = dir.Path();
    stilts::test::Harness h(o);
    std::string error;
    try {
      // Both nodes are inactive, so neither layout is built here and an error can come only from
      // the check made at the load. The second argument is the scene name that the message
      // repeats.
      h.SceneFromText(R"({"nodes": [
          {"name": "First", "active": false,
           "generate": {"type": "Track", "file": "levels/first.track"}},
          {"name": "Late", "active": false,
           "generate": {"type": "Track", "file": "levels/late.track"}}]})",
                      "scenes/Late");
    } catch (const platform::Error& e) {
      error = e.what();
    }
    if (!c.where) {
      EXPECT_EQ(error, "");
      continue;
    }
    // The message carries two places: the scene node whose layout needed the cube, and below it
    // the field inside the prefab. The index 2 holds as long as the collider is the prefab's third
    // component.
    EXPECT_NE(error.find(std::string("scenes/Late.json: at ") + c.where + ".generate"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("<" + damaged + ">.components[2](BoxCollider).size"), std::string::npos)
        << error;
  }
}

}  // namespace
}  // namespace stilts::app
