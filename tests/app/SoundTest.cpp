// What a headless run hears: the mix written with --audio-out, read back and
// compared with what happened in the game frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "app/GameSession.h"
#include "app/HeadlessOptions.h"
#include "app/HeadlessRunner.h"
#include "app/Options.h"
#include "flow/GameControl.h"
#include "game/BlockList.h"
#include "platform/audio/Audio.h"
#include "platform/audio/WavFile.h"
#include "platform/core/Node.h"
#include "platform/services/Device.h"
#include "platform/services/Store.h"
#include "platform/widgets/Button.h"
#include "support/AudioMeasure.h"
#include "support/ScratchDir.h"
#include "support/TextFile.h"
#include "ui/GameUI.h"

namespace stilts::app {
namespace {

namespace fs = std::filesystem;

constexpr size_t kPerFrame = 800;  // 48 kHz at 60 frames a second
// Louder than this is a moment of the game; the footsteps stay well below it.
constexpr float kLoud = 0.15f;

using test::HeadlessOptions;

// The peak of each frame's block of samples, frame 1 first.
std::vector<float> FramePeaks(const platform::WavFile& w) {
  std::vector<float> out;
  for (size_t at = 0; at < w.samples.size(); at += kPerFrame) {
    out.push_back(static_cast<float>(stilts::test::PeakOf(w.samples, at, at + kPerFrame)) /
                  32767.0f);
  }
  return out;
}

// Sign changes per second over two frames from the start of frame f: a rough
// pitch of the loudest sound there.
double Crossings(const platform::WavFile& w, int64_t f) {
  const size_t from = static_cast<size_t>(f - 1) * kPerFrame;
  return stilts::test::Crossings(w.samples, from, from + 2 * kPerFrame, w.sampleRate);
}

// Frames on which the game changed in a way that makes a sound.
struct Moments {
  std::set<int64_t> pickUps, finishSteps, any;
  std::map<int64_t, int> heightAt, stepAt;  // column height / steps reached at that frame
};

struct Heard {
  RunResult result;
  platform::WavFile wav;
  std::vector<float> peaks;
  Moments moments;
};

Heard PlayAndListen(Options o, const fs::path& wav) {
  o.audioOut = wav.string();
  Heard h;
  int cubes = -1, steps = 0, coins = -1, loads = -1;
  std::string outcome;
  h.result = HeadlessRunner::Play(o, [&](GameSession& s) {
    const int64_t f = s.Frames();
    if (s.Rt().SceneLoadCount() != loads) {
      // Button presses are moments too: listen to every button of a new scene.
      loads = s.Rt().SceneLoadCount();
      for (platform::Node* top : s.Rt().ActiveScene()->TopLevelNodes())
        for (platform::Button* b : top->GetComponentsInChildren<platform::Button>(true))
          b->AddListener([&h, &s] { h.moments.any.insert(s.Frames() + 1); });
    }
    GameControl* gc = GameControl::Inst.Get();
    const int nowCubes = gc && gc->BlockListRight ? gc->BlockListRight->GetCubeNum() : -1;
    const int nowSteps = gc ? gc->GameWinCount : 0;
    const int nowCoins = GameUI::GetCoin();
    if (cubes >= 0 && nowCubes > cubes) {
      h.moments.pickUps.insert(f);
      h.moments.heightAt[f] = nowCubes;
    }
    if (nowSteps > steps) {
      h.moments.finishSteps.insert(f);
      h.moments.stepAt[f] = nowSteps;
    }
    if ((cubes >= 0 && nowCubes != cubes) || nowSteps != steps || nowCoins != coins ||
        s.Result().outcome != outcome)
      h.moments.any.insert(f);
    cubes = nowCubes;
    steps = nowSteps;
    coins = nowCoins;
    outcome = s.Result().outcome;
  });
  h.wav = platform::WavFile::Read(wav);
  h.peaks = FramePeaks(h.wav);
  return h;
}

TEST(Sound, ABotWinIsHeardAndItsLoudMomentsAreItsPickUpsAndFinishSteps) {
  stilts::test::ScratchDir tmp;
  // The effects alone: with the music off they are all there is to hear.
  platform::Store::Open(tmp.Path() / "data");
  platform::Store::SetInt("music", 1);
  Options o = HeadlessOptions(tmp.Path() / "data");
  o.autoplay = true;
  o.level = 1;
  Heard h = PlayAndListen(o, tmp.Path() / "level1.wav");
  ASSERT_EQ(h.result.outcome, "win") << h.result.Line();
  ASSERT_EQ(h.wav.sampleRate, 48000);
  // Exactly one frame of sound per frame played.
  ASSERT_EQ(h.wav.samples.size(), static_cast<size_t>(h.result.frames) * kPerFrame);
  ASSERT_GE(h.moments.pickUps.size(), 2u);
  ASSERT_GE(h.moments.finishSteps.size(), 2u);

  // Every pick-up and every finish step sounds in the frame it happens.
  for (int64_t f : h.moments.pickUps) EXPECT_GE(h.peaks[f - 1], kLoud) << "pick-up at frame " << f;
  for (int64_t f : h.moments.finishSteps)
    EXPECT_GE(h.peaks[f - 1], kLoud) << "finish step at frame " << f;

  // And nothing is loud out of the blue: every frame that turns loud comes at
  // most one sound's length (the win's notes follow each other for a third of
  // a second) after a moment of the game.
  constexpr int64_t kLongestRun = 20;
  for (size_t i = 1; i < h.peaks.size(); ++i) {
    const int64_t f = static_cast<int64_t>(i) + 1;
    if (h.peaks[i] < kLoud || h.peaks[i] < 2 * h.peaks[i - 1]) continue;
    auto before = h.moments.any.upper_bound(f);
    const bool explained = before != h.moments.any.begin() && f - *std::prev(before) <= kLongestRun;
    EXPECT_TRUE(explained) << "loud frame " << f << " (" << h.peaks[i]
                           << ") with nothing happening";
  }

  // Higher columns pick up higher, and each finish step sounds higher than the
  // one before (a semitone per cube or step, six semitones are a third more).
  auto lowest = std::min_element(h.moments.heightAt.begin(), h.moments.heightAt.end(),
                                 [](auto& a, auto& b) { return a.second < b.second; });
  auto highest = std::max_element(h.moments.heightAt.begin(), h.moments.heightAt.end(),
                                  [](auto& a, auto& b) { return a.second < b.second; });
  ASSERT_GE(highest->second - lowest->second, 5) << "the level should grow the columns";
  EXPECT_GT(Crossings(h.wav, highest->first), 1.25 * Crossings(h.wav, lowest->first))
      << "pick-up at height " << lowest->second << " and at " << highest->second;
  const auto firstStep = h.moments.stepAt.begin();
  // The step reached with one cube left plays the win instead.
  const auto lastStep = std::prev(h.moments.stepAt.end(), 2);
  ASSERT_GE(lastStep->second - firstStep->second, 5);
  EXPECT_GT(Crossings(h.wav, lastStep->first), 1.25 * Crossings(h.wav, firstStep->first))
      << "finish step " << firstStep->second << " and " << lastStep->second;

  // Running between the pick-ups is heard too, quietly: the footsteps.
  const int64_t first = *h.moments.pickUps.begin(), second = *std::next(h.moments.pickUps.begin());
  float between = 0;
  for (int64_t f = first + 20; f < second; ++f) between = std::max(between, h.peaks[f - 1]);
  EXPECT_GT(between, 0.01f);
  EXPECT_LT(between, kLoud / 2);
}

TEST(Sound, TwoRunsWriteTheSameFile) {
  stilts::test::ScratchDir tmp;
  Options o = HeadlessOptions(tmp.Path() / "a");
  o.autoplay = true;
  o.level = 2;
  o.frames = 600;
  Heard a = PlayAndListen(o, tmp.Path() / "a.wav");
  o.dataDir = (tmp.Path() / "b").string();
  Heard b = PlayAndListen(o, tmp.Path() / "b.wav");
  EXPECT_EQ(a.wav.samples, b.wav.samples);
  EXPECT_GT(*std::max_element(a.peaks.begin(), a.peaks.end()), kLoud);
}

// The scores are made beside the game; a recording still has the start
// piece from its first frame, however long the making takes.
TEST(Sound, ARecordingHasTheMusicFromItsFirstFrame) {
  stilts::test::ScratchDir tmp;
  // Content of its own: scores no earlier run of this process has made.
  const fs::path content = tmp.Path() / "content";
  fs::copy(fs::path(STILTS_CONTENT_DIR), content, fs::copy_options::recursive);
  Options o = HeadlessOptions(tmp.Path() / "data");
  o.contentDir = content.string();
  o.autoplay = true;
  o.level = 1;
  o.frames = 10;
  Heard h = PlayAndListen(o, tmp.Path() / "start.wav");
  ASSERT_EQ(h.peaks.size(), 10u);
  for (size_t f = 0; f < h.peaks.size(); ++f) EXPECT_GT(h.peaks[f], 0.1f) << "frame " << f + 1;
}

TEST(Sound, AStoredMuteIsSilentFromTheFirstFrame) {
  stilts::test::ScratchDir tmp;
  platform::Device::SetMasterVolume(1);  // as a fresh program starts
  platform::Store::Open(tmp.Path() / "data");
  platform::Store::SetInt("volume", 1);
  Options o = HeadlessOptions(tmp.Path() / "data");
  o.autoplay = true;
  o.level = 1;
  Heard h = PlayAndListen(o, tmp.Path() / "muted.wav");
  ASSERT_EQ(h.result.outcome, "win") << h.result.Line();
  ASSERT_GE(h.moments.pickUps.size(), 2u);  // there was something to hear
  ASSERT_EQ(h.wav.samples.size(), static_cast<size_t>(h.result.frames) * kPerFrame);
  EXPECT_EQ(std::count(h.wav.samples.begin(), h.wav.samples.end(), 0),
            static_cast<long>(h.wav.samples.size()));
  platform::Device::SetMasterVolume(1);
}

// Where a button of the game scene is on the screen.
platform::Vec2 ButtonCentre(const Options& o, const std::string& path) {
  GameSession s(o);
  platform::Node* n = s.Rt().ActiveScene()->Find(path);
  if (!n || !n->GetComponent<platform::Button>()) {
    ADD_FAILURE() << "no button " << path;
    return {};
  }
  platform::Rect r = n->GetComponent<platform::Button>()->ScreenRect();
  return {r.x + r.w / 2, r.y + r.h / 2};
}

TEST(Sound, TurningTheSoundOffMidRunSilencesTheRest) {
  stilts::test::ScratchDir tmp;
  platform::Device::SetMasterVolume(1);
  Options o = HeadlessOptions(tmp.Path() / "data");
  o.level = 1;
  const platform::Vec2 setup = ButtonCentre(o, "Canvas/btnSetup");
  const platform::Vec2 sound = ButtonCentre(o, "Canvas/Setup/btnSound");
  const platform::Vec2 close = ButtonCentre(o, "Canvas/Setup/btnClose");
  // The bot plays; the script opens the settings after the first pick-ups,
  // switches the sound off and closes the panel.
  constexpr int kOff = 300;
  fs::path script = tmp.Path() / "mute.txt";
  std::ofstream(script) << kOff - 4 << " tap " << setup.x << " " << setup.y << "\n"
                        << kOff - 2 << " idle\n"
                        << kOff - 1 << " idle\n"
                        << kOff << " down " << sound.x << " " << sound.y << "\n"
                        << kOff + 1 << " up " << sound.x << " " << sound.y << "\n"
                        << kOff + 2 << " tap " << close.x << " " << close.y << "\n";
  o.autoplay = true;
  o.inputFile = script.string();
  Heard h = PlayAndListen(o, tmp.Path() / "toggle.wav");
  ASSERT_GE(h.peaks.size(), static_cast<size_t>(kOff + 120)) << h.result.Line();
  ASSERT_FALSE(h.moments.pickUps.empty());
  ASSERT_LT(*h.moments.pickUps.begin(), kOff - 4);
  EXPECT_EQ(platform::Store::GetInt("volume", 0), 1);
  // Heard before, silent from the frame after the press (the press's own frame fades out).
  EXPECT_GT(*std::max_element(h.peaks.begin(), h.peaks.begin() + kOff - 4), kLoud);
  for (size_t f = kOff + 2; f <= h.peaks.size(); ++f)
    ASSERT_EQ(h.peaks[f - 1], 0.0f) << "frame " << f << " of " << h.peaks.size();
  // The game went on after the panel closed: more happened that would have been heard.
  EXPECT_TRUE(h.moments.any.upper_bound(kOff + 2) != h.moments.any.end());
  platform::Device::SetMasterVolume(1);
}

TEST(Sound, WithoutAnAudioFileNothingIsOpened) {
  stilts::test::ScratchDir tmp;
  Options o = HeadlessOptions(tmp.Path() / "data");
  o.autoplay = true;
  o.level = 1;
  o.frames = 200;
  bool opened = false;
  HeadlessRunner::Play(o, [&](GameSession&) { opened = opened || platform::Audio::IsOpen(); });
  EXPECT_FALSE(opened);
}

TEST(Sound, AnAudioFileThatCannotBeWrittenStopsTheRunBeforeItStarts) {
  stilts::test::ScratchDir tmp;
  Options o = HeadlessOptions(tmp.Path() / "data");
  o.audioOut = (tmp.Path() / "no" / "such" / "dir" / "out.wav").string();
  std::ostringstream out, err;
  EXPECT_EQ(HeadlessRunner::Run(o, out, err), 1);
  EXPECT_EQ(err.str(), "stilts: no sound file written: cannot write " + o.audioOut +
                           ": No such file or directory\n");
  EXPECT_FALSE(platform::Audio::IsOpen());
}

// The file is written once the run is over: a run that fails part way (a bad
// level) leaves what was there before, not a 44-byte header.
TEST(Sound, ARunThatFailsLeavesTheOldSoundFileAsItWas) {
  stilts::test::ScratchDir tmp;
  const fs::path content = tmp.Path() / "content";
  fs::copy(fs::path(STILTS_CONTENT_DIR), content, fs::copy_options::recursive);
  std::ofstream(content / "levels" / "01.track") << "road 4\nstack yellow lots\nfinish 3\n";
  const fs::path wav = tmp.Path() / "old.wav";
  std::ofstream(wav, std::ios::binary) << "an earlier recording";
  Options o = HeadlessOptions(tmp.Path() / "data");
  o.contentDir = content.string();
  o.autoplay = true;
  o.level = 1;
  o.frames = 100;
  o.audioOut = wav.string();
  std::ostringstream out, err;
  EXPECT_EQ(HeadlessRunner::Run(o, out, err), 1);
  EXPECT_NE(err.str().find("levels/01.track:2"), std::string::npos) << err.str();
  EXPECT_EQ(stilts::test::ReadText(wav), "an earlier recording");
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Path()), fs::directory_iterator()), 3)
      << "content, data and the old file: no temporary file left";
}

}  // namespace
}  // namespace stilts::app
