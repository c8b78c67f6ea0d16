// Long sounds made in steps, beside the game: the same samples however and
// wherever the steps run, in the order asked for, and each step done once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/audio/MusicScore.h"
#include "platform/audio/Sound.h"
#include "platform/audio/SoundLibrary.h"
#include "platform/audio/SoundMaker.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(Sound, StepsTakenFromTwoThreadsAtOnceAreEachTakenOnceAndInOrder) {
  constexpr int kSteps = 3000;
  std::atomic<int> calls{0};
  Sound s("counted", Sound::Steps([&calls, done = 0](std::vector<float>& out) mutable {
            calls.fetch_add(1);
            out.push_back(static_cast<float>(done));
            return ++done == kSteps;
          }));
  auto make = [&s] {
    while (!s.MakeStep()) {
    }
  };
  std::thread other(make);
  make();
  other.join();
  ASSERT_TRUE(s.Made());
  EXPECT_EQ(calls.load(), kSteps) << "a step was taken twice, or a step after the last";
  ASSERT_EQ(s.Length(), static_cast<size_t>(kSteps));
  for (int i = 0; i < kSteps; ++i) ASSERT_EQ(s.Samples()[static_cast<size_t>(i)], i);
  EXPECT_TRUE(s.MakeStep());
  EXPECT_EQ(calls.load(), kSteps);
}

// The shipped scores, read afresh (not the library's kept ones, which an
// earlier test may have made), in the order a game scene asks for them.
struct Scores {
  std::vector<Sound> sounds;
  std::vector<std::vector<float>> whole;  // each made at once
  Scores() {
    const fs::path content = STILTS_CONTENT_DIR;
    for (const char* name : {"start", "play", "win-sting"}) {
      sounds.push_back(SoundLibrary::LoadMusic(content, name));
      std::ifstream in(content / "music" / (std::string(name) + ".json"));
      whole.push_back(MusicScore::Render(nlohmann::json::parse(in)));
    }
  }
};

TEST(SoundMaker, MakesWhatIsAskedForInOrderTheSameOnAThreadOrAFewStepsAFrame) {
  const bool wasThreaded = SoundMaker::Threaded();
  SoundMaker::Finish();
  for (bool threaded : {false, true}) {
    SCOPED_TRACE(threaded ? "on a thread" : "a step a frame");
    SoundMaker::SetThreaded(threaded);
    Scores scores;
    for (const Sound& s : scores.sounds) SoundMaker::Ask(s);
    SoundMaker::Ask(scores.sounds[0]);  // asked twice: made once
    if (!threaded) {
      // A frame with no time to spare still takes one step, and only one.
      SoundMaker::Pump(0);
      EXPECT_FALSE(scores.sounds[0].Made()) << "a whole score in one step";
      EXPECT_EQ(SoundMaker::Waiting(), 3u);
      // The piece about to be heard goes first; the one begun keeps what it has.
      SoundMaker::Ask(scores.sounds[2], true);
      std::vector<size_t> order;
      int frames = 1;
      for (; SoundMaker::Waiting() > 0 && frames < 100000; ++frames) {
        SoundMaker::Pump(0);
        for (size_t i = 0; i < scores.sounds.size(); ++i)
          if (scores.sounds[i].Made() && std::find(order.begin(), order.end(), i) == order.end())
            order.push_back(i);
      }
      EXPECT_EQ(order, (std::vector<size_t>{2, 0, 1}));
      EXPECT_GT(frames, 100) << "the scores should take many small steps";
    }
    SoundMaker::Finish();
    EXPECT_EQ(SoundMaker::Waiting(), 0u);
    for (size_t i = 0; i < scores.sounds.size(); ++i) {
      ASSERT_TRUE(scores.sounds[i].Made()) << i;
      EXPECT_EQ(scores.sounds[i].Samples(), scores.whole[i]) << "score " << i;
    }
    // A sound already made is not waited for.
    SoundMaker::Ask(scores.sounds[1]);
    EXPECT_EQ(SoundMaker::Waiting(), 0u);
  }
  SoundMaker::SetThreaded(wasThreaded);
}

}  // namespace
}  // namespace platform
