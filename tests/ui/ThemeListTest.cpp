// Themes by level: which theme a level gets (the list starts over past its
// end), the messages of damaged theme files, and a track dressed in a theme.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/ShippedContent.h"
#include "game/BlockData.h"
#include "levels/TrackGenerator.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/services/Error.h"
#include "platform/widgets/MeshShape.h"
#include "support/Harness.h"
#include "support/ScratchDir.h"
#include "ui/LevelTheme.h"
#include "ui/ThemeList.h"

using namespace platform;
using stilts::LevelTheme;
using stilts::Theme;
using stilts::ThemeList;

namespace {

using stilts::app::test::ContentDir;

namespace fs = std::filesystem;

// Writes one file of a test's content folder, replacing what is already there. The damaged-file
// test relies on this to overwrite one good file of the set.
void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  // Binary mode keeps the bytes exactly as given, which the size and column checks below count on.
  // The temporary stream closes at the end of the statement, so the text is on disk before a load
  // reads it.
  std::ofstream(p, std::ios::binary) << text;
}

// Replaces the shade tileA with #303030; theme b has no "track" part, so the two themes cover both
// outcomes of a recolouring.
const char* kPlain = R"({"sky": "#101010", "sea": "#202020", "track": {"tileA": "#303030"}})";

// A content folder with themes a (levels 1-3) and b (4-5).
fs::path TwoThemes(const fs::path& dir) {
  // The spans must start at level 1 and follow on without a gap or overlap. "trackShades" gives
  // the colour a shade is laid in, and a theme's "track" gives the colour that takes its place.
  Write(dir / "themes/themes.json", R"({"trackShades": {"tileA": "#eef1f7"},
    "themes": [{"levels": [1, 3], "theme": "a"}, {"levels": [4, 5], "theme": "b"}]})");
  Write(dir / "themes/a.json", kPlain);
  Write(dir / "themes/b.json", R"({"sky": "#404040", "sea": "#505050"})");
  return dir;
}

TEST(ThemeListTest, LevelsFindTheirSpanAndStartOverPastTheLast) {
  stilts::test::ScratchDir dir;
  const ThemeList list = ThemeList::Load(TwoThemes(dir.Path()));
  struct Case {
    int level;
    const char* theme;
  };
  // The spans end at level 5, so a later level counts as (level - 1) % 5 + 1: 6 becomes 1 (a), 9
  // becomes 4 (b), 10 becomes 5 (b), and 2147483647 becomes 2 (a). Levels below 1 do not wrap
  // backwards: 0 gets the first theme, where wrapping would give 5 and so b.
  for (const Case& c :
       {Case{1, "a"}, Case{3, "a"}, Case{4, "b"}, Case{5, "b"}, Case{6, "a"}, Case{9, "b"},
        Case{10, "b"}, Case{11, "a"}, Case{0, "a"}, Case{-7, "a"}, Case{2147483647, "a"}}) {
    const Theme* t = list.For(c.level);
    ASSERT_NE(t, nullptr) << c.level;
    EXPECT_EQ(t->name, c.theme) << "level " << c.level;
  }
}

TEST(ThemeListTest, ShippedListCoversSixtyLevelsWithADifferentLookEveryTen) {
  const ThemeList list = ThemeList::Load(ContentDir());
  // Stops the test here on a short list, since back() on an empty one is undefined.
  ASSERT_GE(list.spans.size(), 6u);
  EXPECT_GE(list.spans.back().to, 60);
  // Compares neighbours only, so a look may return later in the list.
  for (size_t i = 1; i < list.spans.size(); ++i) {
    EXPECT_NE(list.spans[i].theme.name, list.spans[i - 1].theme.name);
    EXPECT_FALSE(list.spans[i].theme.sky == list.spans[i - 1].theme.sky)
        << list.spans[i].theme.name << " has the sky of the theme before it";
  }
}

// The list names the generator's shades: if the generator changed one, the
// themes would silently stop dressing it.
TEST(ThemeListTest, TrackShadesAreTheShadesTheGeneratorLays) {
  std::vector<Color> laid;
  // A std::function rather than a plain lambda, because the walk calls itself by name through the
  // reference capture.
  std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& j) {
    if (j.is_object()) {
      // The contains checks come first because j is const, and [] on a const object needs the key
      // to exist.
      if (j.contains("type") && j["type"] == "MeshShape" && j.contains("color"))
        laid.push_back(detail::ReadColor(j["color"]));
      // Goes on into the values of a matched mesh too, so shapes nested below it are also
      // gathered. Duplicates in laid do no harm to the search.
      for (auto it = j.begin(); it != j.end(); ++it) walk(it.value());
    } else if (j.is_array()) {
      for (const auto& e : j) walk(e);
    }
  };
  for (const auto& e : fs::directory_iterator(ContentDir() / "levels"))
    if (e.path().extension() == ".track")
      walk(stilts::app::TrackGenerator::ExpandedFile(e.path(), e.path().filename().string()));
  // Tiles are laid in numbers, not as descriptions: their shades come in the children.
  const ThemeList list = ThemeList::Load(ContentDir());
  // Without this an empty list would pass, as the loop below would check nothing.
  ASSERT_FALSE(list.trackShades.empty());
  // Checks one direction: each listed shade must be laid with exactly that colour, but a laid
  // colour missing from the list is not reported.
  for (const auto& [name, colour] : list.trackShades)
    EXPECT_NE(std::find(laid.begin(), laid.end(), colour), laid.end())
        << "no shipped level lays the shade " << name;
}

TEST(ThemeListTest, DamagedFilesAreRefusedWithTheirNameAndPlace) {
  struct Case {
    const char* file;
    std::string text;
    const char* message;  // a part of the error
  };
  // The limits are tested one step past: (1 << 20) + 1 is 1048577 bytes against 1048576, and of
  // 300 opening brackets the 257th, at column 257, is the first beyond 256 levels.
  const Case cases[] = {
      {"themes.json", "{", "themes/themes.json: not valid JSON"},
      {"themes.json", std::string((1u << 20) + 1, ' '),
       "themes/themes.json: is larger than the limit of 1048576 bytes"},
      {"a.json", std::string(300, '[') + std::string(300, ']'),
       "themes/a.json: line 1, column 257: lists and objects nest deeper than 256 levels"},
      {"a.json", "[1, 2]", "themes/a.json: expected an object"},
      {"themes.json", R"({"themes": []})", "non-empty \"themes\" list"},
      {"themes.json", R"({"themes": [{"levels": [2, 3], "theme": "a"}]})",
       "themes[0]: starts at level 2, expected 1"},
      {"themes.json",
       R"({"trackShades": {"tileA": "#eef1f7"}, "themes": [{"levels": [1, 3], "theme": "a"}, {"levels": [3, 5], "theme": "b"}]})",
       "themes[1]: starts at level 3, expected 4"},
      {"themes.json", R"({"themes": [{"levels": [1, 3], "theme": "../a"}]})", "plain file name"},
      {"themes.json", R"({"themes": [{"levels": [1, 3], "theme": "missing"}]})",
       "themes/missing.json"},
      {"a.json", R"({"sky": "#10101", "sea": "#202020"})",
       "themes/a.json: \"sky\": expected a colour"},
      {"a.json", R"({"sea": "#202020"})", "themes/a.json: \"sky\""},
      {"a.json", R"({"sky": "#101010", "sea": "#202020", "skye": 1})", "unknown key \"skye\""},
      {"a.json", R"({"sky": "#101010", "sea": "#202020", "fogStart": 40, "fogEnd": 30})",
       "\"fogEnd\" must lie past \"fogStart\""},
      {"a.json", R"({"sky": "#101010", "sea": "#202020", "light": {"direction": [0, 0, 0]}})",
       "themes/a.json: light: \"direction\" must not be zero"},
      {"a.json", R"({"sky": "#101010", "sea": "#202020", "track": {"road": "#ffffff"}})",
       "\"road\" is no shade of the track"},
  };
  for (const Case& c : cases) {
    stilts::test::ScratchDir dir;
    TwoThemes(dir.Path());
    // Each case starts from a fresh, valid set and spoils one file, so the error can only come
    // from that file.
    Write(dir.Path() / "themes" / c.file, c.text);
    try {
      ThemeList::Load(dir.Path());
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << c.text << " was accepted";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << "got: " << e.what() << "\nwanted: " << c.message;
    }
  }
}

TEST(ThemeListTest, RecolourTakesTrackShadesAndLeavesCubesAndOtherBoxes) {
  stilts::test::Harness h;
  stilts::test::ScratchDir dir;
  const ThemeList list = ThemeList::Load(TwoThemes(dir.Path()));
  Scene& s = h.NewScene("Game");
  Node* level = s.CreateNode("Level");
  // Adds a coloured box under the level; BlockData is what marks it as a cube.
  auto box = [&](const char* name, Color c, bool cube) {
    Node* n = s.CreateNode(name, level);
    auto* m = n->AddComponent<MeshShape>();
    m->color = c;
    if (cube) n->AddComponent<stilts::BlockData>();
    return m;
  };
  const Color tile = list.trackShades.at("tileA");
  MeshShape* road = box("Tile", tile, false);
  // Has the same colour as the road, so only its BlockData can keep it from being recoloured.
  MeshShape* cube = box("Cube", tile, true);
  MeshShape* other = box("Step", {0.5f, 0.1f, 0.2f, 1}, false);
  h.Start();
  // The count is of boxes changed: the road alone, from tileA to theme a's #303030, where 0x30 /
  // 255 is about 0.188 per channel.
  EXPECT_EQ(LevelTheme::Recolour(*level, list, *list.For(1)), 1);
  EXPECT_EQ(road->color, (Color{0x30 / 255.0f, 0x30 / 255.0f, 0x30 / 255.0f, 1}));
  EXPECT_EQ(cube->color, tile);
  EXPECT_EQ(other->color, (Color{0.5f, 0.1f, 0.2f, 1}));
  // Theme b lists no track shades: nothing changes.
  road->color = tile;
  // The road has its laid shade back, so it would match again; the zero comes from theme b having
  // no replacement for it.
  EXPECT_EQ(LevelTheme::Recolour(*level, list, *list.For(4)), 0);
  EXPECT_EQ(road->color, tile);
}

}  // namespace
