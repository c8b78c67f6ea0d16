// The built program itself: screenshots through the offscreen video driver,
// the result line, and the exit code of a damaged game.
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "HeadlessOptions.h"
#include "app/BuiltProgram.h"
#include "app/HeadlessRunner.h"
#include "platform/audio/WavFile.h"
#include "support/AudioMeasure.h"
#include "support/PrivateMount.h"
#include "support/TextFile.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

using stilts::app::test::Program;

namespace fs = std::filesystem;

struct Outcome {
  int code = -1;
  std::string out, err;
};

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(Program())) GTEST_SKIP() << "the program is not built: " << Program();
    dir_ = fs::temp_directory_path() /
           ("stilts-program-" + std::to_string(::getpid()) + "-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  Outcome Stilts(const std::string& args, const std::string& env = "") {
    fs::path out = dir_ / "out.txt", err = dir_ / "err.txt";
    // Leaks inside the OpenGL and windowing libraries are theirs; memory errors still stop the run.
    std::string cmd = "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 SDL_VIDEODRIVER=offscreen " +
                      env + " '" + Program().string() + "' " + args + " >'" + out.string() +
                      "' 2>'" + err.string() + "'";
    Outcome r;
    int status = std::system(cmd.c_str());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = stilts::test::ReadText(out);
    r.err = stilts::test::ReadText(err);
    return r;
  }
  std::string Data(const std::string& name) {
    return "--data-dir '" + (dir_ / name).string() + "'";
  }
  fs::path dir_;
};

struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  bool Load(const fs::path& p) {
    int n = 0;
    unsigned char* d = stbi_load(p.c_str(), &w, &h, &n, 3);
    if (!d) return false;
    rgb.assign(d, d + static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    stbi_image_free(d);
    return true;
  }
  const unsigned char* At(int x, int y) const {
    return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3];
  }
};

std::string LastLine(const std::string& s) {
  std::string t = s;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  size_t nl = t.rfind('\n');
  return nl == std::string::npos ? t : t.substr(nl + 1);
}

TEST_F(ProgramTest, FrameOfLevelOneIsARealPicture) {
  fs::path png = dir_ / "level1.png";
  Outcome r = Stilts("--headless --autoplay --level 1 --frames 150 " + Data("a") +
                     " --screenshot '" + png.string() + "' --at-frame 120");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(LastLine(r.out).rfind("result: none level=1 steps=0 coins=0 frames=150", 0), 0u)
      << r.out;
  Picture p;
  ASSERT_TRUE(p.Load(png));
  EXPECT_EQ(p.w, 540);
  EXPECT_EQ(p.h, 960);
  std::set<unsigned> colours;
  int cube = 0, shirt = 0, road = 0;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const unsigned char* c = p.At(x, y);
      colours.insert(unsigned(c[0]) << 16 | unsigned(c[1]) << 8 | c[2]);
      if (c[0] > 150 && c[1] > 110 && c[2] < 80 && c[0] > c[2] + 100) ++cube;  // yellow cubes
      if (c[2] > 120 && c[0] < 90 && c[2] > c[0] + 70 && c[1] < 150)
        ++shirt;  // the skin's blue shirt
      if (c[0] > 215 && c[1] > 215 && c[2] > 225 && c[2] - c[0] < 30) ++road;  // the pale road
    }
  EXPECT_GT(colours.size(), 300u);
  EXPECT_GT(cube, 2000) << "the columns and pick-ups";
  EXPECT_GT(shirt, 1000) << "the character";
  EXPECT_GT(road, 20000) << "the track";
}

// The level caption of the in-game display, in English and in Chinese.
TEST_F(ProgramTest, TheInGameDisplayInChineseDrawsChineseGlyphs) {
  auto ink = [&](const std::string& lang, Picture& p) {
    fs::path png = dir_ / (lang + ".png");
    Outcome r = Stilts("--headless --frames 10 --lang " + lang + " " + Data(lang) +
                       " --screenshot '" + png.string() + "' --at-frame 10");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(p.Load(png));
    // The caption's dark box: top centre, 58 pixels down, 158 x 58.
    std::vector<bool> mask;
    for (int y = 31; y < 85; ++y)
      for (int x = 193; x < 347; ++x) {
        const unsigned char* c = p.At(x, y);
        mask.push_back(c[0] > 240 && c[1] > 240 && c[2] > 240);
      }
    return mask;
  };
  Picture en, zh;
  std::vector<bool> a = ink("en", en), b = ink("zh", zh);
  ASSERT_EQ(a.size(), b.size());
  long inkEn = std::count(a.begin(), a.end(), true), inkZh = std::count(b.begin(), b.end(), true);
  long differ = 0;
  for (size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
  // 第1关 is three dense glyphs: as much white ink as "Level 1", and in other places. A font
  // without them would draw thin question marks instead, with a
  // fraction of the ink.
  EXPECT_GT(inkZh, 200);
  EXPECT_GT(inkZh, inkEn * 6 / 10);
  EXPECT_GT(differ, inkEn / 2);
}

TEST_F(ProgramTest, ADamagedGameStopsWithTheFileAndANonZeroExit) {
  fs::path content = dir_ / "content";
  fs::copy(fs::path(STILTS_CONTENT_DIR), content, fs::copy_options::recursive);
  std::ofstream(content / "levels" / "02.track") << "road 4\nstack yellow lots\nfinish 3\n";
  Outcome r = Stilts("--headless --autoplay --frames 10 " + Data("d") + " --content-dir '" +
                     content.string() + "'");
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.err.find("levels/02.track:2: stack: the number of pairs must be a whole number"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out.find("result:"), std::string::npos);
}

// The window's sound goes to SDL's device; its disk driver writes what it is
// given (48 kHz mono floats) to a file.
std::vector<float> PlayedSamples(const fs::path& raw) {
  std::ifstream in(raw, std::ios::binary);
  std::vector<float> out;
  float v;
  while (in.read(reinterpret_cast<char*>(&v), sizeof v)) out.push_back(v);
  return out;
}

TEST_F(ProgramTest, TheWindowPlaysTheGameAndAStoredMuteKeepsItSilent) {
  for (bool muted : {false, true}) {
    const std::string name = muted ? "muted" : "heard";
    fs::create_directories(dir_ / name);
    std::ofstream(dir_ / name / "progress.json") << "{\"volume\": " << (muted ? 1 : 0) << "}\n";
    const fs::path raw = dir_ / (name + ".raw");
    Outcome r = Stilts("--autoplay --level 1 --frames 400 " + Data(name),
                       "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + raw.string() + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<float> played = PlayedSamples(raw);
    ASSERT_GT(played.size(), 4800u) << name << ": the device took less than 0.1 s of sound";
    const double peak = stilts::test::PeakOf(played);
    if (muted)
      EXPECT_EQ(peak, 0.0f) << "a player who muted the game hears it after a restart";
    else
      EXPECT_GT(peak, 0.01f) << "the running feet at least";
  }
}

// The program ends as soon as its result lines are out, without taking the
// session apart: what it leaves in the store is what a run taken apart leaves.
TEST_F(ProgramTest, AHeadlessRunEndingAtOnceLeavesTheStoreAsAWholeTeardownDoes) {
  const struct {
    const char* args;
    int level, attempts, frames;  // frames 0: none given
  } cases[] = {{"--autoplay --level 3 --attempts 2", 3, 2, 0},
               {"--autoplay --level 2 --frames 400", 2, 1, 400}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string name = "run" + std::to_string(n++);
    Outcome r = Stilts(std::string("--headless --lang en ") + c.args + " " + Data(name));
    ASSERT_EQ(r.code, 0) << r.err;
    stilts::app::Options o = stilts::app::test::HeadlessOptions(dir_ / (name + "-in"));
    o.autoplay = true;
    o.level = c.level;
    o.attempts = c.attempts;
    if (c.frames) o.frames = c.frames;
    std::ostringstream out, err;
    ASSERT_EQ(stilts::app::HeadlessRunner::Run(o, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), r.out);
    const std::string stored = stilts::test::ReadText(dir_ / name / "progress.json");
    EXPECT_NE(stored.find("\"Level\""), std::string::npos) << stored;
    EXPECT_EQ(stored, stilts::test::ReadText(dir_ / (name + "-in") / "progress.json"));
  }
}

TEST_F(ProgramTest, HelpAndBadOptions) {
  Outcome help = Stilts("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("--screenshot"), std::string::npos);
  Outcome bad = Stilts("--lang klingon");
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.err.find("--lang"), std::string::npos) << bad.err;
  // CLI11 has codes of its own for these (109, 106, 105); the program's is 1.
  for (const char* args : {"--bogus", "--level", "--level 2 3", "--data-dir ''"}) {
    Outcome r = Stilts(args);
    EXPECT_EQ(r.code, 1) << args << ": " << r.err;
  }
}

// The picture of a run on a full disk: the old one stays, the reason is said,
// the status is 1. A FIFO or a folder as the target is refused before the
// run, without blocking on it.
TEST_F(ProgramTest, AScreenshotThatCannotBeWrittenKeepsTheOldFileAndSaysWhy) {
  const fs::path disk = dir_ / "disk";
  stilts::test::PrivateMount mount(disk, 256);
  if (!mount.Available()) GTEST_SKIP() << mount.Why();
  const fs::path png = disk / "shot.png";
  std::ofstream(png) << "an older picture";
  {
    std::ofstream fill(disk / "filler", std::ios::binary);
    std::string block(4096, 'f');
    while (fill.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  fs::resize_file(disk / "filler", fs::file_size(disk / "filler") - 16 * 1024);  // room to probe
  Outcome r = Stilts("--headless --frames 12 " + Data("full") + " --screenshot '" + png.string() +
                     "' --at-frame 10");
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find("stilts: no screenshot written: cannot write " + png.string() +
                       ": No space left on device"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(stilts::test::ReadText(png), "an older picture");

  ASSERT_EQ(::mkfifo((dir_ / "fifo.png").c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder.wav");
  struct Case {
    std::string args, expected;
  };
  const Case cases[] = {
      {"--screenshot '" + (dir_ / "fifo.png").string() + "' --at-frame 3",
       (dir_ / "fifo.png").string() + " is a FIFO, not a regular file"},
      {"--audio-out '" + (dir_ / "fifo.png").string() + "'",
       (dir_ / "fifo.png").string() + " is a FIFO, not a regular file"},
      {"--audio-out '" + (dir_ / "folder.wav").string() + "'",
       (dir_ / "folder.wav").string() + " is a folder, not a file"},
  };
  for (const Case& c : cases) {
    Outcome bad = Stilts("--headless --frames 5 " + Data("fifo") + " " + c.args);
    EXPECT_EQ(bad.code, 1) << c.args;
    EXPECT_NE(bad.err.find(c.expected), std::string::npos) << bad.err;
    EXPECT_EQ(bad.out.find("result:"), std::string::npos) << "refused before the run";
  }
}

// SIGTERM to a long headless session: the attempts played are reported, the
// status is 128 + 15, and the sound asked for is written whole.
TEST_F(ProgramTest, SigtermEndsAHeadlessSessionWithTheResultLinesOfTheAttemptsPlayed) {
  const fs::path out = dir_ / "out.txt", err = dir_ / "err.txt", wav = dir_ / "old.wav";
  std::ofstream(wav) << "an older recording";
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::freopen(out.c_str(), "w", stdout);
    std::freopen(err.c_str(), "w", stderr);
    const std::string data = (dir_ / "term").string(), audio = wav.string();
    ::execl(Program().c_str(), "stilts", "--headless", "--autoplay", "--attempts", "10000",
            "--data-dir", data.c_str(), "--audio-out", audio.c_str(), static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  // Once two wins are stored (the results are printed when the session ends):
  // the session is well under way.
  const fs::path store = dir_ / "term" / "progress.json";
  int level = 0;
  for (int i = 0; i < 3000 && level < 3; ++i) {
    ::usleep(10000);
    const std::string text = stilts::test::ReadText(store);
    const size_t at = text.find("\"Level\":");
    if (at != std::string::npos) level = std::atoi(text.c_str() + at + 8);
  }
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_GE(level, 3) << "no win was stored before the signal: " << stilts::test::ReadText(err);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal instead of stopping";
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  const std::string text = stilts::test::ReadText(out);
  std::istringstream in(text);
  int results = 0;
  for (std::string l; std::getline(in, l);) {
    EXPECT_EQ(l.rfind("result: ", 0), 0u) << l;
    ++results;
  }
  // The first win, and the attempt under way when the signal came (the second
  // win is stored before its end screen is left).
  EXPECT_GE(results, 2) << text;
  EXPECT_EQ(text.rfind("result: win level=1 ", 0), 0u) << text;
  EXPECT_NE(stilts::test::ReadText(err).find("stopped by SIGTERM"), std::string::npos);
  // The run ended at a frame: the sound of what was played, written whole.
  platform::WavFile heard;
  ASSERT_NO_THROW(heard = platform::WavFile::Read(wav));
  EXPECT_GT(heard.samples.size(), 48000u);
  EXPECT_EQ(heard.samples.size() % 800, 0u) << "whole frames of sound";
}

}  // namespace

namespace {

// A headless run without a picture links no window, OpenGL or sound library,
// so none is loaded; a picture still works through the window program.
// Whether an ELF program names a dynamic loader (a static one loads no library).
bool LinkedDynamically(const fs::path& program) {
  std::ifstream in(program, std::ios::binary);
  Elf64_Ehdr eh{};
  in.read(reinterpret_cast<char*>(&eh), sizeof eh);
  for (int i = 0; in && i < eh.e_phnum; ++i) {
    Elf64_Phdr ph{};
    in.seekg(static_cast<std::streamoff>(eh.e_phoff + static_cast<uint64_t>(i) * eh.e_phentsize));
    in.read(reinterpret_cast<char*>(&ph), sizeof ph);
    if (in && ph.p_type == PT_INTERP) return true;
  }
  return false;
}

TEST_F(ProgramTest, AHeadlessRunLoadsNoWindowOrSoundLibrary) {
  if (LinkedDynamically(Program())) {
    // The loader lists what it would load and runs nothing (as ldd does).
    Outcome libs = Stilts("--headless --autoplay", "LD_TRACE_LOADED_OBJECTS=1");
    ASSERT_EQ(libs.code, 0) << libs.err;
    ASSERT_NE(libs.out.find("libc.so"), std::string::npos) << libs.out;
    for (const char* lib : {"SDL", "libGL", "EGL", "epoxy", "X11", "wayland", "pulse", "asound"})
      EXPECT_EQ(libs.out.find(lib), std::string::npos) << lib << " in\n" << libs.out;
  }  // else linked statically (scripts/static-bullet.sh): it loads no library at all
  Outcome run = Stilts("--headless --autoplay --level 1 " + Data("a"));
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(LastLine(run.out).rfind("result: win level=1", 0), 0u) << run.out;
}

}  // namespace
