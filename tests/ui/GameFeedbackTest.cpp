// The feedback layer of play: pops, "+N" / "-N", the height over the
// character and the shake, driven by what play tells it.
#include <gtest/gtest.h>

#include <string>

#include "flow/LevelFixture.h"
#include "game/GameEvents.h"
#include "platform/widgets/Camera.h"
#include "platform/widgets/ParticleEmitter.h"
#include "platform/widgets/Text.h"
#include "platform/widgets/Widget.h"
#include "ui/GameFeedback.h"

using namespace platform;
using stilts::GameEvent;
using stilts::GameEventKind;
using stilts::GameEvents;
using stilts::GameFeedback;
using stilts::test::LevelFixture;

namespace {

// A level with the feedback layer under its Canvas, already running when the constructor returns.
// The tests then either play the level or raise events by hand.
struct FeedbackScene {
  LevelFixture f;
  GameFeedback* fb = nullptr;
  ParticleEmitter* pops = nullptr;
  std::vector<Text*> labels;
  Text* height = nullptr;

  FeedbackScene() {
    Node* root = f.scene->CreateNode("Feedback", f.scene->Find("Canvas"));
    auto* w = root->AddComponent<Widget>();
    w->anchorMin = {0, 0};
    w->anchorMax = {1, 1};
    w->size = {0, 0};
    fb = root->AddComponent<GameFeedback>();
    pops = root->CreateChild("Pops")->AddComponent<ParticleEmitter>();
    // Well above the 30 particles that the largest pick-up here needs, so the limit does not
    // affect the counts.
    pops->capacity = 200;
    // Both values are the same, so the pops die together and the count can be expected to be
    // exactly zero after 0.9 s.
    pops->lifetime = {0.5f, 0.5f};
    fb->Pops = Ref<ParticleEmitter>(pops);
    for (int i = 0; i < 3; ++i) {
      labels.push_back(root->CreateChild("Float" + std::to_string(i))->AddComponent<Text>());
      fb->Labels.emplace_back(labels.back());
    }
    height = root->CreateChild("Height")->AddComponent<Text>();
    height->fontSize = 40;
    fb->Height = Ref<Text>(height);
    fb->Character = Ref<Node>(f.model);
    fb->PopParticles = 5;
    // The tests step across these times: 0.5 + 0.4 s outlasts a label, 0.6 + 0.5 s outlasts the
    // height, and ten frames plus 0.3 s outlast the shake.
    fb->LabelTime = 0.8f;
    fb->HeightTime = 1.0f;
    fb->ShakeTime = 0.3f;
    // Comes last, once the references and settings above are in place.
    f.Start();
  }

  // Sends an event straight to the listeners, with no play behind it, so the numbers shown come
  // from the event and not from the columns.
  static void Raise(GameEventKind kind, int count = 0, int h = 0) {
    GameEvent e;
    e.kind = kind;
    e.count = count;
    e.height = h;
    GameEvents::Raise(e);
  }
};

TEST(GameFeedbackTest, APickUpPopsEachCubeAndFloatsThePairsBesideTheColumns) {
  FeedbackScene s;
  s.f.AddStack("Stack", 2.0f, 3);
  // The stack joins a scene that has already started, so its own start-up is run here before play
  // goes on.
  s.f.h.Rt().FlushStarts();
  s.f.Touch();
  ASSERT_TRUE(s.f.RunUntil([&] { return s.f.left->GetCubeNum() > 1; }, 3));

  // Three pairs are six cubes, hence 30 particles. The height reads 4 because the columns began
  // with one cube each and gained three.
  EXPECT_EQ(s.pops->LiveCount(), 6 * 5) << "five particles for each of six cubes";
  const Text* label = s.labels[0];
  EXPECT_EQ(label->text, "+3");
  EXPECT_EQ(label->color.r, s.fb->GainColor.r);
  EXPECT_EQ(s.height->text, "4");

  // Beside the right column: right of the screen's middle, where the columns are.
  Vec2 col;
  // The view is 540 by 960, which makes the 270 below its middle.
  ASSERT_TRUE(Camera::Main()->WorldToScreen(s.f.right->GetTop(), 540, 960, col));
  const Vec2 start = label->position;
  EXPECT_NEAR(start.x, col.x + s.fb->LabelShift.x, 40);
  EXPECT_GT(start.x, 270);

  // It rises and fades, then goes; the pops die out.
  s.f.h.StepSeconds(0.5f);
  // Screen y grows downward, so rising lowers it. At 0.5 s of 0.8 s the label has used 62% of its
  // time and is expected to be past half its rise.
  EXPECT_LT(label->position.y, start.y - s.fb->LabelRise * 0.5f);
  EXPECT_LT(label->color.a, 1.0f);
  s.f.h.StepSeconds(0.4f);
  EXPECT_TRUE(label->text.empty());
  EXPECT_EQ(s.pops->LiveCount(), 0);
}

TEST(GameFeedbackTest, TheHeightShowsOverTheCharacterWhileItChangesThenGoes) {
  FeedbackScene s;
  FeedbackScene::Raise(GameEventKind::PairsPicked, 2, 3);
  s.f.h.Step();
  EXPECT_EQ(s.height->text, "3");
  Vec2 head;
  ASSERT_TRUE(
      Camera::Main()->WorldToScreen(s.f.model->Position() + s.fb->HeightOffset, 540, 960, head));
  EXPECT_NEAR(s.height->position.x, head.x, 0.5f);
  EXPECT_NEAR(s.height->position.y, head.y, 0.5f);
  EXPECT_GT(s.height->fontSize, 40) << "it bumps as it changes";

  s.f.h.StepSeconds(0.6f);
  // Without a restart the height would go about 1.0 s after the first event. It still shows at 1.2
  // s, and is gone at 1.7 s, which is 1.1 s after this change.
  FeedbackScene::Raise(GameEventKind::PairsLost, 1, 2);  // a change keeps it up
  s.f.h.StepSeconds(0.6f);
  EXPECT_EQ(s.height->text, "2");
  EXPECT_FLOAT_EQ(s.height->fontSize, 40);
  s.f.h.StepSeconds(0.5f);
  EXPECT_TRUE(s.height->text.empty());
}

TEST(GameFeedbackTest, LossesFloatInTheLossColourAndLabelsAreReusedOldestFirst) {
  FeedbackScene s;
  s.fb->MergeTime = 0;  // each loss a label of its own
  for (int i = 1; i <= 4; ++i) {
    FeedbackScene::Raise(GameEventKind::PairsLost, i, 5 - i);
    s.f.h.Step();
  }
  // Three labels: the fourth loss took the first one back.
  EXPECT_EQ(s.labels[0]->text, "-4");
  EXPECT_EQ(s.labels[1]->text, "-2");
  EXPECT_EQ(s.labels[2]->text, "-3");
  EXPECT_EQ(s.labels[0]->color.r, s.fb->LossColor.r);
  EXPECT_EQ(s.fb->NextLabel(), 1u);
  // Nothing to show for nothing lost.
  FeedbackScene::Raise(GameEventKind::PairsLost, 0, 1);
  EXPECT_EQ(s.fb->NextLabel(), 1u);
}

// Counts of one kind in quick succession read as one number, not "-1-1-1".
TEST(GameFeedbackTest, CountsInQuickSuccessionMergeIntoOneLabel) {
  using K = GameEventKind;
  struct Hit {
    K kind;
    int count;
    float after;  // seconds after the one before
  };
  struct Case {
    const char* name;
    std::vector<Hit> hits;
    std::vector<std::string> shown;  // the labels' texts after the last hit, in label order
  };
  const std::vector<Case> cases = {
      {"two losses close together",
       {{K::PairsLost, 1, 0}, {K::PairsLost, 2, 0.1f}},
       {"-3", "", ""}},
      {"a loss, then a gain", {{K::PairsLost, 1, 0}, {K::PairsPicked, 2, 0.1f}}, {"-1", "+2", ""}},
      {"two losses apart", {{K::PairsLost, 1, 0}, {K::PairsLost, 1, 0.5f}}, {"-1", "-1", ""}},
      // A finish staircase: one step a fifth of a second, for longer than a label lives.
      {"a staircase",
       {{K::PairsLost, 1, 0},
        {K::PairsLost, 1, 0.2f},
        {K::PairsLost, 1, 0.2f},
        {K::PairsLost, 1, 0.2f},
        {K::PairsLost, 1, 0.2f},
        {K::PairsLost, 1, 0.2f}},
       {"-6", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FeedbackScene s;
    s.fb->MergeTime = 0.3f;
    for (const Hit& hit : c.hits) {
      if (hit.after > 0) s.f.h.StepSeconds(hit.after);
      FeedbackScene::Raise(hit.kind, hit.count, 3);
    }
    s.f.h.Step();
    for (size_t i = 0; i < c.shown.size(); ++i) EXPECT_EQ(s.labels[i]->text, c.shown[i]) << i;
  }
  // A merged label stays until the counts stop, then goes as any label does.
  FeedbackScene s;
  s.fb->MergeTime = 0.3f;
  for (int i = 0; i < 8; ++i) {
    FeedbackScene::Raise(K::PairsLost, 1, 3);
    s.f.h.StepSeconds(0.2f);
  }
  EXPECT_EQ(s.labels[0]->text, "-8") << "1.6 s, twice a label's time";
  EXPECT_GT(s.labels[0]->color.a, 0.9f);
  s.f.h.StepSeconds(s.fb->LabelTime + 0.05f);
  EXPECT_TRUE(s.labels[0]->text.empty());
}

TEST(GameFeedbackTest, AnObstacleShakesTheViewBrieflyWithoutMovingTheCamera) {
  FeedbackScene s;
  Camera* cam = Camera::Main();
  const Vec3 placed = cam->GetNode()->Position();
  FeedbackScene::Raise(GameEventKind::ObstacleHit, 1);
  // The offset may be small in any one frame, so the largest of ten is checked.
  float widest = 0;
  for (int i = 0; i < 10; ++i) {
    s.f.h.Step();
    widest = std::max(widest, cam->viewOffset.Length());
  }
  EXPECT_GT(widest, 0.01f);
  EXPECT_LE(widest, s.fb->ShakeStrength * 1.3f);
  EXPECT_EQ(cam->GetNode()->Position(), placed) << "the game's camera placement is untouched";
  s.f.h.StepSeconds(0.3f);
  EXPECT_EQ(s.fb->ShakeLeft(), 0);
  // Compared exactly: the offset has to be set back to zero, not left at a last small swing.
  EXPECT_EQ(cam->viewOffset, Vec3{}) << "back in place once the shake is over";
}

TEST(GameFeedbackTest, ItStopsListeningWhenDisabled) {
  FeedbackScene s;
  // Raise does not go through the scene, so an inactive layer has to have dropped its listener to
  // stay quiet.
  s.fb->GetNode()->SetActive(false);
  FeedbackScene::Raise(GameEventKind::PairsPicked, 2, 3);
  EXPECT_TRUE(s.labels[0]->text.empty());
  EXPECT_TRUE(s.height->text.empty());
}

}  // namespace
