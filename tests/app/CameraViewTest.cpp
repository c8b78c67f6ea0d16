// The game camera keeps the character in the picture: projected with the
// camera as the picture is drawn, the head stays below the top bar and the
// feet above the bottom edge in every frame of play, on the shipped levels and
// on levels taller than any of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "app/GameSession.h"
#include "app/HeadlessOptions.h"
#include "app/HeadlessRunner.h"
#include "app/Options.h"
#include "app/ShippedContent.h"
#include "flow/GameControl.h"
#include "game/BlockList.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/widgets/Camera.h"
#include "platform/widgets/MeshShape.h"
#include "platform/widgets/Widget.h"
#include "support/ScratchDir.h"

namespace stilts::app {
namespace {

namespace fs = std::filesystem;
using platform::Node;
using platform::Vec2;
using platform::Vec3;

struct ViewReport {
  int framesChecked = 0;
  int headHidden = 0;  // frames with the head above the top bar's lower edge
  int feetHidden = 0;  // frames with a foot below the bottom edge
  float worstHeadRoom = std::numeric_limits<float>::max();  // pixels below the bar
  float worstFootRoom = std::numeric_limits<float>::max();  // pixels above the edge
  int64_t worstHeadFrame = 0, worstFootFrame = 0;
  int maxCubes = 0;
};

// The lowest edge of the widgets along the top of the screen.
float TopBarBottom(Node* canvas) {
  float bottom = 0;
  for (const char* path : {"btnSetup", "Coin", "Level"}) {
    Node* n = canvas->Find(path);
    if (!n || !n->ActiveInHierarchy()) continue;
    if (auto* w = n->GetComponent<platform::Widget>()) {
      platform::Rect r = w->ScreenRect();
      bottom = std::max(bottom, r.y + r.h);
    }
  }
  return bottom;
}

// The highest projected point of the character's drawn boxes above the hips.
bool HeadTop(Node* n, const platform::Camera& cam, float w, float h, float& top) {
  bool any = false;
  if (!n->ActiveSelf()) return false;
  for (const auto& c : n->Components()) {
    auto* m = dynamic_cast<platform::MeshShape*>(c.get());
    if (!m || !m->Enabled()) continue;
    platform::Mat4 model = n->LocalToWorld() * platform::Mat4::TRS(m->center, {}, m->size);
    for (int k = 0; k < 8; ++k) {
      Vec3 corner{k & 1 ? 0.5f : -0.5f, k & 2 ? 0.5f : -0.5f, k & 4 ? 0.5f : -0.5f};
      Vec2 s;
      if (!cam.WorldToScreen(model.TransformPoint(corner), w, h, s)) continue;
      top = std::min(top, s.y);
      any = true;
    }
  }
  for (int i = 0; i < n->ChildCount(); ++i) any = HeadTop(n->GetChild(i), cam, w, h, top) || any;
  return any;
}

void CheckFrame(GameSession& s, ViewReport& r) {
  GameControl* gc = GameControl::Inst.Get();
  if (!gc) return;
  if (gc->gameState != GameState::GAMEING && gc->gameState != GameState::GAME_END_ING) return;
  platform::Scene* scene = s.Rt().ActiveScene();
  platform::Camera* cam = platform::Camera::Main();
  Node* canvas = scene->Find("Canvas");
  Node* hips = scene->Find("Player/Model/Hips");
  ASSERT_TRUE(cam && canvas && hips);
  const auto w = static_cast<float>(s.Rt().ScreenWidth());
  const auto h = static_cast<float>(s.Rt().ScreenHeight());
  float head = std::numeric_limits<float>::max();
  ASSERT_TRUE(HeadTop(hips, *cam, w, h, head));
  float feet = -std::numeric_limits<float>::max();
  for (const char* path : {"Player/Model/FootL", "Player/Model/FootR"}) {
    Vec2 p;
    ASSERT_TRUE(cam->WorldToScreen(scene->Find(path)->Position(), w, h, p));
    feet = std::max(feet, p.y);
  }
  ++r.framesChecked;
  const float headRoom = head - TopBarBottom(canvas);
  const float footRoom = h - feet;
  if (headRoom < 0) ++r.headHidden;
  if (footRoom < 0) ++r.feetHidden;
  if (headRoom < r.worstHeadRoom) r.worstHeadRoom = headRoom, r.worstHeadFrame = s.Frames();
  if (footRoom < r.worstFootRoom) r.worstFootRoom = footRoom, r.worstFootFrame = s.Frames();
  if (gc->BlockListRight) r.maxCubes = std::max(r.maxCubes, gc->BlockListRight->GetCubeNum());
}

ViewReport PlayWithTheBot(const fs::path& data, int level, const fs::path& content = {},
                          bool mustWin = true) {
  Options o = test::HeadlessOptions(data);
  o.autoplay = true;
  o.level = level;
  if (!content.empty()) o.contentDir = content.string();
  ViewReport r;
  RunResult result = HeadlessRunner::Play(o, [&](GameSession& s) {
    if (!s.AttemptEnded()) CheckFrame(s, r);
  });
  if (mustWin) {
    EXPECT_EQ(result.outcome, "win") << "level " << level << ": " << result.Line();
  }
  return r;
}

std::string Describe(const ViewReport& r) {
  std::ostringstream o;
  o << r.framesChecked << " frames, tallest " << r.maxCubes << " cubes; head hidden in "
    << r.headHidden << " (least room " << r.worstHeadRoom << " px at frame " << r.worstHeadFrame
    << "), feet hidden in " << r.feetHidden << " (least room " << r.worstFootRoom << " px at frame "
    << r.worstFootFrame << ")";
  return o.str();
}

TEST(CameraView, TheCharacterStaysInViewOnEveryShippedLevel) {
  for (int level : test::ShippedLevels()) {
    stilts::test::ScratchDir tmp;
    ViewReport r = PlayWithTheBot(tmp.Path(), level);
    ASSERT_GT(r.framesChecked, 100) << "level " << level;
    EXPECT_EQ(r.headHidden, 0) << "level " << level << ": " << Describe(r);
    EXPECT_EQ(r.feetHidden, 0) << "level " << level << ": " << Describe(r);
  }
}

// A copy of the shipped content whose level 1 is the given track.
fs::path ContentWithLevel(const fs::path& dir, const std::string& track) {
  fs::path content = dir / "content";
  fs::copy(test::ContentDir(), content, fs::copy_options::recursive);
  std::ofstream(content / "levels" / "01.track") << track;
  return content;
}

TEST(CameraView, TheCharacterStaysInViewOnTallLevels) {
  const std::pair<const char*, std::string> tracks[] = {
      {"five stacks of six",
       "road 6\nstack yellow 6\nroad 2\nstack yellow 6\nroad 2\n"
       "stack yellow 6\nroad 2\nstack yellow 6\nroad 2\nstack yellow 6\n"
       "road 4\nfinish 40\n"},
      {"three stacks of twenty",
       "road 6\nstack yellow 20\nroad 2\nstack yellow 20\nroad 2\n"
       "stack yellow 20\nroad 4\nwall red 20 full\nroad 4\n"
       "wall red 20 full\nroad 4\nfinish 30\n"},
  };
  for (const auto& [name, track] : tracks) {
    stilts::test::ScratchDir tmp;
    fs::path content = ContentWithLevel(tmp.Path(), track);
    // Only the view is judged here: how far the bot gets on such a tower is another matter.
    ViewReport r = PlayWithTheBot(tmp.Path() / "data", 1, content, false);
    ASSERT_GT(r.framesChecked, 100) << name;
    EXPECT_EQ(r.headHidden, 0) << name << ": " << Describe(r);
    EXPECT_EQ(r.feetHidden, 0) << name << ": " << Describe(r);
  }
}

// A loss flings the ragdoll forward and up; it comes down on the sea below the
// track and rests there, inside the picture, instead of falling for ever.
TEST(CameraView, AFallEndsInView) {
  stilts::test::ScratchDir tmp;
  Options o = test::HeadlessOptions(tmp.Path());
  o.level = 2;  // lost when never steered
  GameSession s(o);
  platform::FrameInput tap;
  tap.pointer = {270, 750};
  tap.pointerDown = tap.pointerHeld = true;
  s.Frame(tap, GameSession::kFrameSeconds);
  tap = {};
  tap.pointer = {270, 750};
  tap.pointerUp = true;
  s.Frame(tap, GameSession::kFrameSeconds);
  for (int i = 0; i < 3000 && !s.AttemptEnded(); ++i) s.Frame({}, GameSession::kFrameSeconds);
  ASSERT_EQ(s.Result().outcome, "loss");
  Node* hips = s.Rt().ActiveScene()->Find("Player/Model/Hips");
  ASSERT_NE(hips, nullptr);
  float lowest = hips->Position().y;
  for (int i = 0; i < 600; ++i) {  // ten seconds on the end screen
    s.Frame({}, GameSession::kFrameSeconds);
    lowest = std::min(lowest, hips->Position().y);
  }
  const Vec3 rest = hips->Position();
  EXPECT_GT(lowest, -9.0f) << "fell through the sea";
  s.Frame({}, GameSession::kFrameSeconds);
  EXPECT_LT(Vec3::Distance(rest, hips->Position()), 0.01f) << "still moving";
  platform::Camera* cam = platform::Camera::Main();
  ASSERT_NE(cam, nullptr);
  Vec2 p;
  ASSERT_TRUE(cam->WorldToScreen(rest, static_cast<float>(s.Rt().ScreenWidth()),
                                 static_cast<float>(s.Rt().ScreenHeight()), p));
  EXPECT_GE(p.x, 0);
  EXPECT_LE(p.x, static_cast<float>(s.Rt().ScreenWidth()));
  EXPECT_GE(p.y, 0);
  EXPECT_LE(p.y, static_cast<float>(s.Rt().ScreenHeight()));
}

}  // namespace
}  // namespace stilts::app
