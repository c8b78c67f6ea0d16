// The scene's sound bindings: sound files checked when the scene loads, the
// pitch of counted cues, clicks of the buttons under the node, and the
// footsteps loop that follows the runner.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "game/GameEvents.h"
#include "game/SoundCues.h"
#include "platform/audio/Audio.h"
#include "platform/audio/Sound.h"
#include "platform/core/Node.h"
#include "platform/services/Error.h"
#include "platform/services/Time.h"
#include "platform/widgets/Button.h"
#include "player/PlayerMover.h"
#include "support/AudioMeasure.h"
#include "support/Harness.h"
#include "support/ScratchDir.h"

namespace stilts {
namespace {

namespace fs = std::filesystem;
using test::Harness;

// A content folder of our own with one good and one broken sound.
struct SoundContent {
  SoundContent() {
    fs::create_directories(dir.Path() / "sounds");
    std::ofstream(dir.Path() / "sounds" / "beep.json")
        << R"({"wave": "square", "duration": 0.2, "pitch": 600, "volume": 0.3})";
    std::ofstream(dir.Path() / "sounds" / "tick.json")
        << R"({"wave": "noise", "duration": 0.01, "highpass": 500, "volume": 0.5,
             "envelope": {"attack": 0.001, "release": 0.005}})";
    std::ofstream(dir.Path() / "sounds" / "broken.json")
        << R"({"wave": "sine", "duration": 0.2, "pitch": 600, "envelope": {"attack": "soon"}})";
  }
  platform::RuntimeOptions Options() const {
    platform::RuntimeOptions o;
    o.contentDir = dir.Path();
    return o;
  }
  test::ScratchDir dir;
};

// The cue is pasted in as raw JSON without added quotes, so a case can pass an object or, to
// provoke the type error, a bare string.
std::string SceneWithCue(const std::string& cue) {
  return R"({"nodes": [{"name": "Sounds", "components": [{"type": "SoundCues", "PickUp": )" + cue +
         "}]}]}";
}

TEST(SoundCues, ASceneNamingABadSoundStopsWithTheSceneThePlaceAndTheSoundFile) {
  SoundContent content;
  Harness h(content.Options());
  const struct {
    const char* cue;
    const char* message;
  } cases[] = {
      {R"({"sound": "broken"})",
       "(SoundCues).PickUp: sounds/broken.json: envelope.attack: expected a number, found a "
       "string"},
      {R"({"sound": "nowhere"})", "(SoundCues).PickUp: sounds/nowhere.json: no such sound file"},
      {R"({"sound": "beep", "loudness": 2})", "(SoundCues).PickUp: unknown field \"loudness\""},
      {R"({"sound": "beep", "volume": 3})", "(SoundCues).PickUp: .volume: expected 0 to 1"},
      {R"("beep")", "(SoundCues).PickUp: expected an object, found a string"},
  };
  // One harness serves every case, so each load also has to work after the failed ones before it.
  for (const auto& c : cases) {
    try {
      h.SceneFromText(SceneWithCue(c.cue));
      ADD_FAILURE() << "loaded " << c.cue;
    } catch (const platform::Error& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("Test.json: at nodes[0](Sounds).components[0]"), std::string::npos)
          << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << c.cue << "\n  said: " << what;
    }
  }
  h.SceneFromText(SceneWithCue(R"({"sound": "beep"})"));
  h.Start();
  // The fatal asserts here and on the clip end the test before a null pointer is followed below.
  ASSERT_TRUE(SoundCues::Inst);
  ASSERT_NE(SoundCues::Inst->PickUp.clip, nullptr);
  EXPECT_EQ(SoundCues::Inst->PickUp.clip->Name(), "beep");
  // Checked at the load, but with no sound output open nothing is synthesised.
  EXPECT_FALSE(SoundCues::Inst->PickUp.clip->Made());
}

TEST(SoundCues, ACountRaisesThePitchBySemitonesUpToTheLimit) {
  // The expected pitch is 2 to the power of semitones / 12, where semitones are step times count,
  // held at max. Step 1 with count 30 gives 30, cut to 12, so 2.0; step 0.5 with count 48 gives
  // 24, so 4.0. A negative step lowers the pitch (-12 gives 0.5), and a negative count leaves it
  // at 1.0.
  const struct {
    float step, max;
    int count;
    float pitch;
  } cases[] = {
      {1, 12, 0, 1.0f}, {1, 12, 12, 2.0f},  {1, 12, 30, 2.0f},    {2, 24, 6, 2.0f},
      {0, 12, 9, 1.0f}, {-1, 12, 12, 0.5f}, {0.5f, 48, 48, 4.0f}, {1, 12, -5, 1.0f},
  };
  for (const auto& c : cases) {
    SoundCue cue;
    cue.pitchStep = c.step;
    cue.pitchMax = c.max;
    EXPECT_NEAR(cue.PitchFor(c.count), c.pitch, 1e-5f)
        << "step " << c.step << " max " << c.max << " count " << c.count;
  }
}

// Declared ahead of its definition so the test below can call it. The default argument stands only
// here, since C++ does not allow it to be repeated at the definition.
float RenderPeak(size_t frames = 800);

TEST(SoundCues, BothFeetAtOneWallMakeOneKnockAFrame) {
  SoundContent content;
  Harness h(content.Options());
  h.SceneFromText(R"({"nodes": [{"name": "Sounds", "components": [{"type": "SoundCues",
    "KnockOff": {"sound": "beep"}, "Shed": {"sound": "beep"}}]}]})");
  h.Start();
  platform::Audio::Open();
  h.Step();
  GameEvents::Raise(GameEventKind::ObstacleHit);
  const float one = RenderPeak();
  EXPECT_GT(one, 0.25f);
  RenderPeak(48000);
  h.Step();
  GameEvents::Raise(GameEventKind::ObstacleHit);
  GameEvents::Raise(GameEventKind::ObstacleHit);  // the other foot, same frame
  // One knock (another take of it: within a decibel), not two on top of each other.
  EXPECT_NEAR(RenderPeak(), one, 0.12f * one);
  RenderPeak(48000);
  // Another moment in the same frame still sounds.
  GameEvents::Raise(GameEventKind::WaterShed);
  EXPECT_NEAR(RenderPeak(), one, 0.12f * one);
  platform::Audio::Close();
}

float RenderPeak(size_t frames) {
  std::vector<float> out(frames);
  platform::Audio::Output().Render(out.data(), out.size());
  return static_cast<float>(stilts::test::PeakOf(out));
}

TEST(SoundCues, ButtonsUnderTheNodeClickAndTheFeetSoundWhileTheRunnerRuns) {
  SoundContent content;
  Harness h(content.Options());
  h.SceneFromText(R"({"nodes": [
    {"name": "Runner", "components": [{"type": "PlayerMover", "_stPlayer": "IDLE"}]},
    {"name": "Canvas", "components": [
       {"type": "Widget", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
       {"type": "SoundCues", "Button": {"sound": "beep"}, "Footsteps": {"sound": "beep"}}],
     "children": [
       {"name": "Play", "components": [{"type": "Button", "position": [0, 0], "size": [100, 60]}]},
       {"name": "Hidden", "active": false,
        "components": [{"type": "Button", "position": [0, 200], "size": [100, 60]}]}]}]})");
  h.Start();
  platform::Audio::Open();
  h.Step();
  EXPECT_EQ(RenderPeak(), 0.0f);

  // A click (also of a button that was hidden when the scene started).
  h.Find("Canvas/Play")->GetComponent<platform::Button>()->Click();
  EXPECT_GT(RenderPeak(), 0.25f);
  RenderPeak(48000);
  h.Find("Canvas/Hidden")->SetActive(true);
  h.Find("Canvas/Hidden")->GetComponent<platform::Button>()->Click();
  EXPECT_GT(RenderPeak(), 0.25f);
  RenderPeak(48000);

  // Footsteps follow the runner: running, paused, running, stopped.
  SoundCues* cues = SoundCues::Inst.Get();
  PlayerMover* runner = h.Find("Runner")->GetComponent<PlayerMover>();
  runner->_stPlayer = PLAYER_MOVE_STATE::MOVING;
  h.Step();
  EXPECT_TRUE(cues->FootstepsPlaying());
  EXPECT_GT(RenderPeak(48000), 0.25f);  // looped: still sounding a second later
  platform::Time::SetTimeScale(0);
  h.Step();
  EXPECT_FALSE(cues->FootstepsPlaying());
  platform::Time::SetTimeScale(1);
  h.Step();
  EXPECT_TRUE(cues->FootstepsPlaying());
  runner->GameOver();
  h.Step();
  EXPECT_FALSE(cues->FootstepsPlaying());
  RenderPeak();
  EXPECT_EQ(RenderPeak(), 0.0f);
  platform::Audio::Close();
}

TEST(SoundCues, WithAStrideTheFootstepsComeAsFastAsTheRunnerRuns) {
  SoundContent content;
  Harness h(content.Options());
  h.SceneFromText(R"({"nodes": [
    {"name": "Runner", "components": [{"type": "PlayerMover", "_stPlayer": "IDLE"}]},
    {"name": "Sounds", "components": [
       {"type": "SoundCues", "Footsteps": {"sound": "tick", "stride": 1}}]}]})");
  h.Start();
  platform::Audio::Open();
  PlayerMover* runner = h.Find("Runner")->GetComponent<PlayerMover>();
  runner->_stPlayer = PLAYER_MOVE_STATE::MOVING;
  // Steps heard in two seconds at a speed (metres a second).
  auto stepsAt = [&](float speed) {
    int steps = 0;
    bool was = true;
    for (int f = 0; f < 120; ++f) {
      runner->RunSpeed = speed;
      h.Step();
      const bool loud = RenderPeak() > 0.05f;
      if (loud && !was) ++steps;
      was = loud;
    }
    return steps;
  };
  stepsAt(4);  // the first step of setting off
  const int slow = stepsAt(4), fast = stepsAt(8);
  EXPECT_NEAR(slow, 8, 1);  // a metre a step at 4 m/s: 4 a second
  EXPECT_NEAR(fast, 16, 1);
  EXPECT_EQ(stepsAt(0), 0) << "no steps standing";
  platform::Audio::Close();
}

}  // namespace
}  // namespace stilts
