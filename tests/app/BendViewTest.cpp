// Bends show the way: in every frame of a turn the track 5 to 10 units ahead
// of the character, along its centre line, is in the picture, on every
// shipped level and on bends closer together than any of them. And the
// height number never covers the track ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "app/GameSession.h"
#include "app/HeadlessOptions.h"
#include "app/HeadlessRunner.h"
#include "app/Options.h"
#include "app/ShippedContent.h"
#include "flow/GameControl.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/widgets/Camera.h"
#include "platform/widgets/Text.h"
#include "player/PlayerMover.h"
#include "player/TurningMoniter.h"
#include "support/ScratchDir.h"
#include "ui/GameUI.h"

namespace stilts::app {
namespace {

namespace fs = std::filesystem;
using platform::Node;
using platform::Vec2;
using platform::Vec3;

Vec3 Flat(Vec3 p) {
  return {p.x, 0, p.z};
}

// The track's centre line, finely sampled: straight to each turn zone, round
// its curve to its target, and on along the way the last curve leaves.
struct CentreLine {
  std::vector<Vec3> points;
  std::vector<float> at;

  void Add(Vec3 p) {
    p = Flat(p);
    at.push_back(points.empty() ? 0 : at.back() + Vec3::Distance(points.back(), p));
    points.push_back(p);
  }

  explicit CentreLine(const Node& level, Vec3 start) {
    Add(start);
    Vec3 exit{0, 0, 1};
    for (int i = 0; i < level.ChildCount(); ++i) {
      const Node* piece = level.GetChild(i);
      const auto* zone = piece->GetComponent<TurningMoniter>();
      if (!zone) continue;
      const Vec3 a = piece->Position(), c = zone->controlPoint->Position(),
                 b = zone->targetPos->Position();
      Add(a);
      for (int k = 1; k <= 64; ++k) {
        const float t = static_cast<float>(k) / 64;
        Add(a * ((1 - t) * (1 - t)) + c * (2 * (1 - t) * t) + b * (t * t));
      }
      exit = Flat(b - c).Normalized();
    }
    Add(points.back() + exit * 100);
  }

  float Along(Vec3 p, float from) const {
    p = Flat(p);
    float best = std::numeric_limits<float>::max(), along = from;
    for (size_t k = 0; k + 1 < points.size(); ++k) {
      if (at[k + 1] < from - 1) continue;  // never back along the track
      const Vec3 d = points[k + 1] - points[k];
      const float t = std::clamp(Vec3::Dot(p - points[k], d) / d.SqrLength(), 0.0f, 1.0f);
      const float dist = Vec3::Distance(points[k] + d * t, p);
      if (dist < best) best = dist, along = at[k] + (at[k + 1] - at[k]) * t;
    }
    return along;
  }

  Vec3 At(float along) const {
    for (size_t k = 0; k + 1 < points.size(); ++k)
      if (at[k + 1] >= along)
        return Vec3::Lerp(points[k], points[k + 1], (along - at[k]) / (at[k + 1] - at[k]));
    return points.back();
  }
};

struct BendReport {
  int turningFrames = 0;
  int hidden = 0;  // frames with a point 5-10 units ahead out of the picture
  float worst = std::numeric_limits<float>::max();  // least room, pixels inside the edge
  int64_t worstFrame = 0;
  float worstAhead = 0;
  int heightFrames = 0;     // frames showing the height number
  int heightOverTrack = 0;  // of those, frames with it over the track ahead
  int64_t heightOverFrame = 0;
};

BendReport Play(const fs::path& data, int level, const fs::path& content = {}) {
  Options o = test::HeadlessOptions(data);
  o.autoplay = true;
  o.level = level;
  if (!content.empty()) o.contentDir = content.string();
  BendReport r;
  std::unique_ptr<CentreLine> line;
  float along = 0;
  HeadlessRunner::Play(o, [&](GameSession& s) {
    GameControl* gc = GameControl::Inst.Get();
    PlayerMover* mover = PlayerMover::inst.Get();
    if (!gc || !mover || s.AttemptEnded()) return;
    Node* player = mover->GetNode();
    if (!line) {
      Node* shown = GameUI::Inst ? GameUI::Inst->ShownLevel() : nullptr;
      if (!shown) return;
      line = std::make_unique<CentreLine>(*shown, player->Position());
    }
    along = line->Along(player->Position(), along);
    platform::Camera* view = platform::Camera::Main();
    Node* heightNode = s.Rt().ActiveScene()->Find("Canvas/Feedback/Height");
    auto* height = heightNode ? heightNode->GetComponent<platform::Text>() : nullptr;
    // A number fading out or in as it changes sides covers nothing.
    if (height && !height->text.empty() && height->color.a >= 0.5f && view) {
      ++r.heightFrames;
      const platform::Rect box = height->ScreenRect();
      bool over = false;
      // The road, and a low wall on it, from just ahead of the feet on.
      for (float ahead = 1; ahead <= 10 && !over; ahead += 0.5f)
        for (float up : {0.0f, 0.5f}) {
          Vec2 p;
          if (view->WorldToScreen(line->At(along + ahead) + Vec3{0, up, 0},
                                  static_cast<float>(s.Rt().ScreenWidth()),
                                  static_cast<float>(s.Rt().ScreenHeight()), p) &&
              box.Contains(p))
            over = true;
        }
      if (over && !r.heightOverTrack) r.heightOverFrame = s.Frames();
      if (over) ++r.heightOverTrack;
    }
    if (gc->gameState != GameState::GAMEING || !mover->IsRotating()) return;
    ++r.turningFrames;
    platform::Camera* cam = platform::Camera::Main();
    const auto w = static_cast<float>(s.Rt().ScreenWidth());
    const auto h = static_cast<float>(s.Rt().ScreenHeight());
    bool hidden = false;
    for (float ahead = 5; ahead <= 10; ahead += 0.5f) {
      Vec2 p;
      float room = -1;
      if (cam->WorldToScreen(line->At(along + ahead), w, h, p))
        room = std::min({p.x, w - p.x, p.y, h - p.y});
      if (room < 0) hidden = true;
      if (room < r.worst) r.worst = room, r.worstFrame = s.Frames(), r.worstAhead = ahead;
    }
    if (hidden) ++r.hidden;
  });
  return r;
}

std::string Describe(const BendReport& r) {
  std::ostringstream o;
  o << r.turningFrames << " turning frames, " << r.hidden << " with the track ahead hidden; least "
    << "room " << r.worst << " px, " << r.worstAhead << " units ahead at frame " << r.worstFrame;
  return o.str();
}

TEST(BendView, TheTrackAheadIsInThePictureInEveryTurnOfTheShippedLevels) {
  int bends = 0;
  for (int level : test::ShippedLevels()) {
    SCOPED_TRACE(level);
    stilts::test::ScratchDir tmp;
    BendReport r = Play(tmp.Path(), level);
    if (r.turningFrames == 0) continue;
    ++bends;
    EXPECT_EQ(r.hidden, 0) << "level " << level << ": " << Describe(r);
  }
  EXPECT_GT(bends, 0) << "no shipped level turns";
}

TEST(BendView, TheHeightNumberNeverCoversTheTrackAhead) {
  for (int level : test::ShippedLevels()) {
    SCOPED_TRACE(level);
    stilts::test::ScratchDir tmp;
    BendReport r = Play(tmp.Path(), level);
    EXPECT_GT(r.heightFrames, 0);
    EXPECT_EQ(r.heightOverTrack, 0) << "level " << level << ": in " << r.heightOverTrack << " of "
                                    << r.heightFrames << " frames, first " << r.heightOverFrame;
  }
}

TEST(BendView, BendsCloseTogetherInBothDirections) {
  stilts::test::ScratchDir tmp;
  fs::path content = tmp.Path() / "content";
  fs::copy(test::ContentDir(), content, fs::copy_options::recursive);
  std::ofstream(content / "levels" / "01.track")
      << "road 6\nturn right\nroad 1\nturn left\nroad 1\nturn left\nroad 2\nturn right\nroad "
         "8\nfinish 3\n";
  BendReport r = Play(tmp.Path() / "data", 1, content);
  EXPECT_GT(r.turningFrames, 4 * 80) << "four bends of 1.5 s";
  EXPECT_EQ(r.hidden, 0) << Describe(r);
}

}  // namespace
}  // namespace stilts::app
