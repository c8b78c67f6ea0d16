// Damaged scene and level files, given to the built program: each stops it
// with one error that names the file, the place in it and the problem, and an
// orderly exit code, never a crash or a half-started game.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/BuiltProgram.h"
#include "app/ShippedContent.h"
#include "support/PrivateMount.h"
#include "support/ScratchDir.h"
#include "support/TextFile.h"

// Starts the built program on deliberately broken input and judges it by exit code, standard
// output and standard error. The table of cases drives one parameterized test: the fixture copies
// the shipped content into a temporary folder, damages one file there and works out the line of
// the change, then the program runs headless on that copy and its one error line is matched
// against the case. Two separate tests use the same process helper for unusable input scripts and
// for a save that cannot be written. Damage has to be applied before the run, and the program must
// already be built, or the tests skip.
extern char** environ;

namespace {

using stilts::app::test::ContentDir;
using stilts::app::test::Program;
using stilts::test::LinesOf;
using stilts::test::ReadText;

namespace fs = std::filesystem;

// How one run of the program ended, with everything it printed. The defaults also describe a
// program that could not be started: exited stays false, so a caller that asserts it stops there.
struct Exit {
  bool exited = false;  // false: ended by a signal
  // -1 lies outside the 0 to 255 that an exit status can hold, so it never equals a code a test
  // expects.
  int code = -1;
  int signal = 0;
  std::string out, err;
};

// Runs the program with the arguments, standard output and error to files.
Exit RunProgram(const std::vector<std::string>& args, const fs::path& dir) {
  fs::path out = dir / "out.txt", err = dir / "err.txt";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Output goes to files because the parent waits for the child before reading anything: a pipe
  // could fill up and block both. O_TRUNC lets several runs share a folder without old output
  // showing up in the next result.
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string prog = Program().string();
  // The argument list holds bare pointers into prog and copy, so both strings and the vector must
  // stay alive and unchanged until the spawn below.
  std::vector<char*> argv{prog.data()};
  // posix_spawn takes pointers to non-const characters, which the const arguments cannot give; a
  // private copy can.
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  // The null pointer marks the end of the argument list for the new process.
  argv.push_back(nullptr);
  Exit r;
  pid_t pid = 0;
  // The error comes back as the return value, not through errno. The child gets this process's
  // environment unchanged.
  int rc = posix_spawn(&pid, prog.c_str(), &fa, nullptr, argv.data(), environ);
  // Released before the result is checked, so the early return below does not leak it.
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << prog;
    return r;
  }
  int status = 0;
  // A signal arriving in this process can interrupt the wait; without the retry, status would be
  // read while the child is still running.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  r.exited = WIFEXITED(status);
  // WEXITSTATUS means something only after a normal exit, hence the guard; the signal number below
  // is guarded the same way.
  r.code = r.exited ? WEXITSTATUS(status) : -1;
  r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  // Read only after the child has ended, when both files are complete.
  r.out = ReadText(out);
  r.err = ReadText(err);
  return r;
}

// The first three change the text of a file. The last three remove the file and leave nothing, a
// folder or a FIFO under its name.
enum class Damage { Replace, Append, Write, Delete, Folder, Fifo };

// One kind of damage and the error it must cause. The strings are not owned: they point to
// literals or to the long texts below, which live as long as the program. A null from or to is
// allowed only where the kind of damage does not use it.
struct Case {
  // Labels failures and, through CaseName, becomes the test's name, so two cases must still differ
  // once spaces and punctuation are dropped.
  const char* what;
  Damage damage;
  // May differ from shownFile: damage to prefabs/columns.json is reported against
  // scenes/Game.json, the scene that includes it.
  const char* file;  // in the content folder
  const char* from;  // Replace: the text replaced (its first occurrence)
  const char* to;    // Replace, Append, Write: the new text
  // What the one error line must hold: the file, the place ("{line}" stands
  // for the line of the change) and the problem.
  const char* shownFile;
  const char* place;
  const char* problem;
  // The scene to start. It must be one that loads the damaged file, or the damage goes unnoticed.
  const char* scene = "Game";
};

// The lists are never closed, so the text is also broken JSON; the case expects the depth limit to
// be reported, not the missing end. Both long texts must be defined before the table, which stores
// pointers into them.
const std::string kDeepScene = "{\"nodes\": " + std::string(100000, '[');
const std::string kLongTrack = [] {
  std::string t;
  for (int i = 0; i < 10000; ++i) t += "road 200\n";
  return t + "finish 5\n";
}();

// Cases the headless-run and program tests already cover are not repeated
// here: an unknown wall lane, an unknown enum value in the shop, broken JSON
// in a prefab, a pair count that is not a number.
const Case kCases[] = {
    // Scene files.
    {"bare word", Damage::Replace, "scenes/Game.json", "\"DelayTime\": 3\n",
     "\"DelayTime\": three\n", "scenes/Game.json", "line {line}", "not valid JSON"},
    {"file cut short", Damage::Write, "scenes/Shop.json", nullptr, "{\"nodes\": [{\"name\": \"Ca",
     "scenes/Shop.json", "line 1", "not valid JSON", "Shop"},
    {"empty scene file", Damage::Write, "scenes/GameMission.json", nullptr, "",
     "scenes/GameMission.json", "line 1", "not valid JSON", "GameMission"},
    {"not a scene", Damage::Write, "scenes/GameMission.json", nullptr, "[1, 2, 3]",
     "scenes/GameMission.json", "at top level", "a scene file is an object with a \"nodes\" list",
     "GameMission"},
    {"unknown component", Damage::Replace, "scenes/Game.json", "\"type\": \"GameControl\"",
     "\"type\": \"GameKontrol\"", "scenes/Game.json", "at nodes[1](GameControl).components[0]",
     "unknown component type \"GameKontrol\""},
    {"unknown field", Damage::Replace, "scenes/Game.json", "\"DelayTime\": 3", "\"DelayTimes\": 3",
     "scenes/Game.json", "at nodes[1](GameControl).components[0](GameControl)",
     "unknown field \"DelayTimes\" of GameControl"},
    {"wrong type", Damage::Replace, "scenes/Game.json", "\"DelayTime\": 3", "\"DelayTime\": \"3\"",
     "scenes/Game.json", "(GameControl).components[0](GameControl).DelayTime",
     "expected an integer, found a string"},
    {"dangling reference", Damage::Replace, "scenes/Game.json", "\"player\": \"Player\"",
     "\"player\": \"Playr\"", "scenes/Game.json", "(GameControl).player", "no node at \"Playr\""},
    {"reference to a node without the component", Damage::Replace, "scenes/Game.json",
     "\"ragdollController\": \"Player/Model\"", "\"ragdollController\": \"Columns\"",
     "scenes/Game.json", "(GameControl).ragdollController", "node \"Columns\" has no"},
    {"unknown node key", Damage::Replace, "scenes/Game.json", "\"name\": \"Sea\",",
     "\"name\": \"Sea\", \"colour\": 1,", "scenes/Game.json", "at nodes[5]",
     "unknown key \"colour\""},
    {"unknown layer", Damage::Replace, "scenes/Game.json", "\"name\": \"Sea\",",
     "\"name\": \"Sea\", \"layer\": \"Lava\",", "scenes/Game.json", "(Sea)",
     "unknown layer \"Lava\""},
    {"missing include", Damage::Replace, "scenes/Game.json", "\"prefabs/columns.json\"",
     "\"prefabs/column.json\"", "scenes/Game.json", "at nodes[3]",
     "include failed: prefabs/column.json: cannot open the file"},
    {"include outside the content", Damage::Replace, "scenes/Game.json", "\"prefabs/columns.json\"",
     "\"../content/prefabs/columns.json\"", "scenes/Game.json", "at nodes[3]",
     "\"include\" must name a file inside the content folder"},
    {"empty include", Damage::Replace, "scenes/Game.json", "\"prefabs/columns.json\"", "\"\"",
     "scenes/Game.json", "at nodes[3]",
     "\"include\" is empty: name a file inside the content folder"},
    {"include loop", Damage::Write, "prefabs/columns.json", nullptr,
     "{\"include\": \"prefabs/columns.json\"}", "scenes/Game.json", "at nodes[3]",
     "includes nest too deep"},
    {"level outside the content", Damage::Replace, "scenes/Game.json", "\"levels/05.track\"",
     "\"/etc/passwd\"", "scenes/Game.json", "(Level05).generate",
     "a Track \"file\" must name a file inside the content folder"},
    {"unknown generator key", Damage::Replace, "scenes/Game.json",
     "\"type\": \"Track\", \"file\": \"levels/05.track\"",
     "\"type\": \"Track\", \"file\": \"levels/05.track\", \"seed\": 3", "scenes/Game.json",
     "(Level05).generate", "unknown key \"seed\" of a Track"},
    {"missing scene file", Damage::Delete, "scenes/ShopGrid.json", nullptr, nullptr,
     "scenes/ShopGrid.json", "", "cannot open the file", "ShopGrid"},
    // Level files.
    {"missing level file", Damage::Delete, "levels/05.track", nullptr, nullptr, "scenes/Game.json",
     "(Level05).generate", "levels/05.track: cannot open the file"},
    {"unknown piece", Damage::Replace, "levels/04.track", "road 4\n", "raod 4\n", "levels/04.track",
     "levels/04.track:{line}:", "unknown piece \"raod\""},
    {"bad length", Damage::Replace, "levels/04.track", "water 2\n", "water 2m\n", "levels/04.track",
     "levels/04.track:{line}:",
     "water: the length must be a number above 0 and at most 200, found \"2m\""},
    {"length out of range", Damage::Replace, "levels/04.track", "road 6\n", "road 1e9\n",
     "levels/04.track", "levels/04.track:{line}:", "road: the length must be a number above 0"},
    {"steps out of range", Damage::Replace, "levels/04.track", "finish 20", "finish 99",
     "levels/04.track", "levels/04.track:{line}:",
     "the number of steps must be a whole number from 1 to 40, found \"99\""},
    {"unknown colour", Damage::Replace, "levels/04.track", "stack yellow 3 wide",
     "stack purple 3 wide", "levels/04.track",
     "levels/04.track:{line}:", "stack: unknown colour \"purple\""},
    {"extra word", Damage::Replace, "levels/04.track", "turn right\n", "turn right now\n",
     "levels/04.track", "levels/04.track:{line}:", "turn: expected \"turn left|right\""},
    {"no finish", Damage::Replace, "levels/04.track", "finish 20", "# finish 20", "levels/04.track",
     "levels/04.track:", "the track has no finish"},
    {"piece after the finish", Damage::Append, "levels/04.track", nullptr, "road 3\n",
     "levels/04.track", "levels/04.track:{line}:", "nothing may follow the finish"},
    // Hostile values and files: each stops the game with one error, never a crash or a hang.
    {"position past a float", Damage::Replace, "prefabs/player.json", "\"position\": [0, 0, 0]",
     "\"position\": [0, 1e39, 0]", "scenes/Game.json", "<prefabs/player.json>.position",
     "the number 1e+39 is out of range"},
    {"collider size past a float", Damage::Replace, "prefabs/cube-yellow.json",
     "\"size\": [0.5, 0.5, 0.5]", "\"size\": [0.5, 1e39, 0.5]", "scenes/Game.json",
     "<prefabs/cube-yellow.json>.components[2](BoxCollider).size", "out of range"},
    {"lists nested 100000 deep", Damage::Write, "scenes/Game.json", nullptr, kDeepScene.c_str(),
     "scenes/Game.json", "line 1, column", "nest deeper than 256 levels (the limit)"},
    {"scene file is a FIFO", Damage::Fifo, "scenes/Shop.json", nullptr, nullptr, "scenes/Shop.json",
     "", "is a FIFO, not a regular file", "Shop"},
    {"level file is a folder", Damage::Folder, "levels/05.track", nullptr, nullptr,
     "scenes/Game.json", "(Level05).generate", "levels/05.track: is a directory, not a file"},
    {"track past its length budget", Damage::Write, "levels/04.track", nullptr, kLongTrack.c_str(),
     "levels/04.track",
     "levels/04.track:26:", "road and water add up to more than 5000 units (the limit)"},
    {"binary junk", Damage::Write, "levels/04.track", nullptr,
     "\x7f"
     "ELF\x02\x01\x01\n",
     "levels/04.track", "levels/04.track:1:", "unknown piece"},
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.what;
}

// Gives each case its own copy of the content, so damage neither reaches the shipped files nor
// carries over to another case.
class BadContent : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    // Skipping here keeps the test body from running and leaves dir_ empty.
    if (!fs::exists(Program())) GTEST_SKIP() << "the program is not built: " << Program();
    // The process id keeps test programs running at the same time apart; the clock count separates
    // cases run one after another in the same process.
    dir_ = fs::temp_directory_path() /
           ("stilts-bad-" + std::to_string(::getpid()) + "-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir_);
    fs::copy(ContentDir(), dir_ / "content", fs::copy_options::recursive);
  }
  void TearDown() override {
    std::error_code ec;
    // TearDown runs after a skip too, when there is no folder to remove. The error code overload
    // does not throw for a file system error, so failed cleanup does not fail the test.
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  // Damages the copy; returns the line of the change (1 when there is none).
  int Apply(const Case& c) {
    fs::path p = dir_ / "content" / c.file;
    std::string s = ReadText(p);
    size_t at = 0;
    switch (c.damage) {
      case Damage::Replace:
        at = s.find(c.from);
        // Catches a case whose text no longer occurs in the shipped file. The failure is recorded
        // and the file stays as it was.
        if (at == std::string::npos) {
          ADD_FAILURE() << c.from << " is not in " << c.file;
          return 0;
        }
        s.replace(at, std::string(c.from).size(), c.to);
        break;
      case Damage::Append:
        // Ends an unfinished last line first, so the added text gets a line of its own. The offset
        // is taken after this, or the line number would be one too low.
        if (!s.empty() && s.back() != '\n') s += '\n';
        at = s.size();
        s += c.to;
        break;
      case Damage::Write:
        s = c.to;
        break;
      case Damage::Delete:
        fs::remove(p);
        return 1;
      case Damage::Folder:
        fs::remove(p);
        // The subfolder makes the path a folder that is not empty.
        fs::create_directories(p / "inside");
        return 1;
      case Damage::Fifo:
        fs::remove(p);
        // Nothing ever opens this FIFO for writing, so a plain blocking open for reading would
        // wait for ever.
        EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0);
        return 1;
    }
    // Binary mode keeps the bytes exact. The temporary stream closes at the end of this statement,
    // so the file is complete before the program starts.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << s;
    // Lines count from 1: with 11 newlines before the change, the result is 12.
    return 1 + static_cast<int>(std::count(s.begin(), s.begin() + static_cast<long>(at), '\n'));
  }
  fs::path dir_;
};

TEST_P(BadContent, OneErrorNamesTheFileThePlaceAndTheProblem) {
  const Case& c = GetParam();
  int line = Apply(c);
  std::string place = c.place;
  if (size_t at = place.find("{line}"); at != std::string::npos)
    place.replace(at, 6, std::to_string(line));

  // The frame limit ends the run even if the damage goes unnoticed; the checks below then fail
  // instead of the test hanging. The output files land beside the content copy, not inside it.
  Exit r = RunProgram(
      {"--headless", "--autoplay", "--frames", "30", "--lang", "en", "--scene", c.scene,
       "--data-dir", (dir_ / "data").string(), "--content-dir", (dir_ / "content").string()},
      dir_);
  ASSERT_TRUE(r.exited) << c.what << ": ended by signal " << r.signal << "\n" << r.err;
  // 1 is the program's own "cannot start"; a sanitizer finding exits otherwise.
  EXPECT_EQ(r.code, 1) << c.what << "\n" << r.err;
  // A run that got as far as playing prints a result line, so its absence shows that the program
  // stopped before that.
  EXPECT_EQ(r.out.find("result:"), std::string::npos) << c.what << ": the game ran\n" << r.out;

  std::vector<std::string> errors;
  // Both prefixes are counted, so an error that is logged and then reported again makes two and
  // fails. The single line left must then carry the program's own prefix.
  for (const std::string& l : LinesOf(r.err))
    if (l.rfind("stilts: ", 0) == 0 || l.rfind("[error]", 0) == 0) errors.push_back(l);
  // Has to stop the test, since the first element is used next.
  ASSERT_EQ(errors.size(), 1u) << c.what << "\n" << r.err;
  const std::string& e = errors[0];
  EXPECT_EQ(e.rfind("stilts: ", 0), 0u) << e;
  EXPECT_NE(e.find(c.shownFile), std::string::npos) << c.what << ": no file in\n" << e;
  EXPECT_NE(e.find(place), std::string::npos) << c.what << ": no \"" << place << "\" in\n" << e;
  EXPECT_NE(e.find(c.problem), std::string::npos) << c.what << ": no problem in\n" << e;
}

// GoogleTest allows only letters, digits and underscores in these names, so other characters are
// dropped and the next letter or digit starts a word: "file cut short" becomes "FileCutShort".
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string n;
  bool up = true;
  for (const char* p = info.param.what; *p; ++p) {
    // The character functions are undefined for negative values, which a plain char can hold,
    // hence the casts.
    if (std::isalnum(static_cast<unsigned char>(*p))) {
      n += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
      up = false;
    } else {
      up = true;
    }
  }
  return n;
}

INSTANTIATE_TEST_SUITE_P(Files, BadContent, ::testing::ValuesIn(kCases), CaseName);

// Input scripts that are not regular files, or too large, stop the run with
// one error naming the file instead of hanging or filling memory.
TEST(HostileInput, ScriptsThatAreNotRegularFilesAreRefusedByName) {
  if (!fs::exists(Program())) GTEST_SKIP() << "the program is not built: " << Program();
  stilts::test::ScratchDir dir;
  fs::path fifo = dir.Path() / "script.fifo", big = dir.Path() / "big.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    // The inner block closes the stream, so the whole file is on disk before the first run.
    std::ofstream out(big);
    std::string comment(1023, '#');
    // 17 * 1024 lines of 1024 bytes, newline included, make 17825792 bytes, just over the limit of
    // 16777216.
    for (int i = 0; i < 17 * 1024; ++i) out << comment << '\n';
  }
  struct Case {
    fs::path input;
    const char* problem;
  };
  // The device yields zeros without end and the FIFO has no writer, so reading the first would
  // never finish and opening the second could block.
  const Case cases[] = {
      {"/dev/zero", "/dev/zero: is a device, not a regular file"},
      {fifo, "script.fifo: is a FIFO, not a regular file"},
      {big, "big.txt: is larger than the limit of 16777216 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // The runs share one folder; the output files are emptied at each start, so a message from an
    // earlier input cannot satisfy a later check.
    Exit r = RunProgram({"--headless", "--frames", "5", "--data-dir",
                         (dir.Path() / "data").string(), "--input", c.input.string()},
                        dir.Path());
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find(c.problem), std::string::npos) << r.err;
  }
}

// A headless run whose last save failed prints its result line, says why the
// save failed and exits with status 3.
TEST(HostileInput, ARunWhoseLastSaveFailedExitsWithStatusThree) {
  if (!fs::exists(Program())) GTEST_SKIP() << "the program is not built: " << Program();
  stilts::test::ScratchDir dir;
  fs::path data = dir.Path() / "data";
  stilts::test::PrivateMount mount(data, 64);
  // Not every system lets a test make such a mount; the reason is shown with the skip.
  if (!mount.Available()) GTEST_SKIP() << mount.Why();
  ASSERT_TRUE(mount.SetReadOnly(true));
  // The output files lie outside the data folder, so they can still be written while the mount is
  // read-only.
  Exit r = RunProgram(
      {"--headless", "--autoplay", "--level", "2", "--frames", "60", "--data-dir", data.string()},
      dir.Path());
  ASSERT_TRUE(r.exited) << r.err;
  // Keeps a failed save distinct from the status 1 of a run that could not start.
  EXPECT_EQ(r.code, 3) << r.err;
  std::vector<std::string> out = LinesOf(r.out);
  // Taking the last line of an empty list is undefined, so both lists are asserted to have lines
  // first.
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back().rfind("result: ", 0), 0u) << "the result line comes first: " << r.out;
  std::vector<std::string> err = LinesOf(r.err);
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.back().rfind("stilts: the last save of " + (data / "progress.json").string() +
                                 " failed: cannot create ",
                             0),
            0u)
      << r.err;
  EXPECT_NE(err.back().find((data / "progress.json").string()), std::string::npos) << r.err;
  // The system's own text for the error that writing to a read-only mount gives.
  EXPECT_NE(err.back().find("Read-only file system"), std::string::npos) << r.err;

  // Writable again: the same run saves and exits 0.
  ASSERT_TRUE(mount.SetReadOnly(false));
  // The arguments are the same as before, so the mount's state is the only setting changed, which
  // ties status 3 to the failed save.
  r = RunProgram(
      {"--headless", "--autoplay", "--level", "2", "--frames", "60", "--data-dir", data.string()},
      dir.Path());
  EXPECT_EQ(r.code, 0) << r.err;
}

}  // namespace
