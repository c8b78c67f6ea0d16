// The persistent store: defaults, atomic files, damaged files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/AtomicFile.h"
#include "platform/services/Log.h"
#include "platform/services/Store.h"
#include "support/Harness.h"
#include "support/PrivateMount.h"
#include "support/TextFile.h"

using namespace platform;
using stilts::test::Harness;

namespace {

using stilts::test::ReadText;

TEST(StoreTest, ValuesSurviveReopeningAndDefaultsApplyToAbsentKeys) {
  Harness h;
  auto dir = h.UseStoreDir();
  // Asking with a default must not create the key, as the next line checks.
  EXPECT_EQ(Store::GetInt("Level", 1), 1);
  EXPECT_FALSE(Store::HasKey("Level"));
  Store::SetInt("Level", 7);
  Store::SetInt("0Coin", -3);
  // Opening the same folder again makes the values below come from the file.
  Store::Open(dir);
  EXPECT_EQ(Store::GetInt("Level", 1), 7);
  EXPECT_EQ(Store::GetInt("0Coin", 0), -3);
  EXPECT_TRUE(Store::HasKey("0Coin"));
  EXPECT_FALSE(std::filesystem::exists(dir / "progress.json.tmp")) << "no temporary file is left";
  // The name checked above is not enough: temporary names can carry a suffix, as in
  // progress.json.tmp-<pid>-1-7, so the whole folder is looked through.
  for (const auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(e.path().filename(), "progress.json") << "no temporary file is left";
  // Masking with perms::all drops the file type and leaves the mode bits to compare: read and
  // write for the owner, nothing for others.
  EXPECT_EQ(
      std::filesystem::status(dir / "progress.json").permissions() & std::filesystem::perms::all,
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
      << "the file is the player's alone";
}

// Only a file that cannot be read as a store at all is set aside whole.
TEST(StoreTest, UnreadableFileIsMovedAsideWithAWarningNamingBothPaths) {
  struct Case {
    const char* name;
    std::string content;
    const char* problem;
  };
  for (Case c :
       {Case{"truncated", "{\"Level\": 4, \"0Co", "not valid JSON"},
        Case{"not an object", "[1, 2]", "the top level is not an object"},
        Case{"binary", "\x01\x02\xff", "not valid JSON"},
        // The parser alone would stop at the NUL and take the rest for lost.
        Case{"NUL byte", std::string("{\"Level\": 3}\0{\"0Coin\": 9}", 26),
             "holds a NUL byte at line 1, column 13"},
        Case{"NUL inside", std::string("{\"Level\": 3,\n \"0C\0in\": 9}", 24),
             "holds a NUL byte at line 2, column 5"},
        // Broken UTF-8 in a key: the parser's message quotes it, escaped.
        Case{"byte 0xFF in a key", "{\"Level\": 3, \"a\xff\": 1}", "a\\xff'"},
        Case{"nested deep", "{\"Level\": " + std::string(50, '[') + std::string(50, ']') + "}",
             "nest deeper"},
        Case{"oversized", "{\"Level\": 1" + std::string(1 << 20, ' ') + "}",
             "is larger than the limit"}}) {
    SCOPED_TRACE(c.name);
    Harness h;
    auto dir = h.TempDir() / "data";
    std::filesystem::create_directories(dir);
    { std::ofstream(dir / "progress.json", std::ios::binary) << c.content; }
    Store::Open(dir);
    EXPECT_EQ(Store::GetInt("Level", 1), 1) << "starts from defaults";
    auto aside = Store::MovedAsidePath();
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(ReadText(aside), c.content) << "the damaged data is kept as it was";
    ASSERT_FALSE(Log::Lines().empty());
    const std::string& w = Log::Lines().back().text;
    EXPECT_EQ(Log::Lines().back().level, LogLevel::Warning);
    EXPECT_NE(w.find((dir / "progress.json").string()), std::string::npos);
    EXPECT_NE(w.find(aside.string()), std::string::npos);
    EXPECT_NE(w.find(c.problem), std::string::npos) << w;
    for (char ch : w)
      EXPECT_TRUE(static_cast<unsigned char>(ch) >= 0x20 && static_cast<unsigned char>(ch) < 0x7f)
          << "raw byte " << static_cast<int>(static_cast<unsigned char>(ch)) << " in: " << w;
    Store::SetInt("Level", 2);
    EXPECT_EQ(ReadText(aside), c.content) << "new writes do not touch the moved file";
  }
}

// A readable store with values that do not fit loses those values alone: each
// back to its default with a warning naming the key and the value; the rest
// is kept and saved again at once, and the file as it was is kept aside.
TEST(StoreTest, AValueThatDoesNotFitLosesOnlyItself) {
  Store::RequireNonNegative("count");
  Store::RequireOneOf("switch", {0, 1});
  Store::RequireRange("step", 1, 10);
  struct Case {
    const char* name;
    std::string content;
    std::map<std::string, int32_t> kept;
    std::vector<std::string> lost;  // the key and the value as each warning shows them
  };
  const Case cases[] = {
      {"a fraction",
       R"({"count": 5000, "step": 7, "other": 9, "switch": 1.5})",
       {{"count", 5000}, {"step", 7}, {"other", 9}},
       {R"("switch": 1.5 is not an integer)"}},
      {"text, true, null, list, object",
       R"({"a": "four", "b": true, "c": null, "d": [1], "e": {"f": 1}, "count": 3})",
       {{"count", 3}},
       {R"("a": "four" is not an integer)", R"("b": true is not an integer)",
        R"("c": null is not an integer)", R"("d": [1] is not an integer)",
        R"("e": {"f":1} is not an integer)"}},
      {"past 32 bits",
       R"({"count": 4294967295, "x": -2147483649, "y": -2147483648})",
       {{"y", -2147483647 - 1}},
       {R"("count": 4294967295 is out of the range of a 32-bit integer)",
        R"("x": -2147483649 is out of the range of a 32-bit integer)"}},
      // Past int64: would read as -1 if taken as a signed number.
      {"past 64 bits",
       R"({"x": 18446744073709551615, "count": 2})",
       {{"count", 2}},
       {R"("x": 18446744073709551615 is out of the range of a 32-bit integer)"}},
      {"outside a key's range",
       R"({"count": -1, "step": 0, "other": -1, "switch": 0})",
       {{"other", -1}, {"switch", 0}},
       {R"("count": -1 is outside 0 to 2147483647)", R"("step": 0 is outside 1 to 10)"}},
      {"not one of a key's values",
       R"({"switch": 2, "step": 10})",
       {{"step", 10}},
       {R"("switch": 2 is not one of 0, 1)"}},
      {"a key given twice",
       R"({"step": 3, "count": 1, "step": 5})",
       {{"step", 3}, {"count", 1}},
       {R"("step": 5 is given again (the first value is kept))"}},
      {"a control byte in a key",
       "{\"s\\u001bkey\": 1.25, \"count\": 4}",
       {{"count", 4}},
       {R"("s\x1bkey": 1.25 is not an integer)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    auto dir = h.TempDir() / "data";
    std::filesystem::create_directories(dir);
    const auto file = dir / "progress.json";
    { std::ofstream(file) << c.content; }
    Log::Clear();
    Store::Open(dir);
    EXPECT_EQ(Store::All(), c.kept);
    EXPECT_FALSE(Store::LastSaveFailed()) << Store::LastSaveError();
    const auto aside = Store::MovedAsidePath();
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(ReadText(aside), c.content) << "the file as it was is kept aside";
    std::vector<std::string> warnings;
    for (const auto& l : Log::Lines())
      if (l.level == LogLevel::Warning) warnings.push_back(l.text);
    ASSERT_EQ(warnings.size(), c.lost.size());
    for (size_t i = 0; i < c.lost.size(); ++i) {
      EXPECT_EQ(warnings[i], "Store file " + file.string() + ": " + c.lost[i] +
                                 "; back to its default (the file as it was is kept at " +
                                 aside.string() + ")");
    }
    // What fit is on disk again: it opens clean, with the same values.
    Log::Clear();
    Store::Open(dir);
    EXPECT_EQ(Store::All(), c.kept);
    EXPECT_TRUE(Store::MovedAsidePath().empty());
    EXPECT_TRUE(Log::Lines().empty()) << Log::Lines().front().text;
  }
}

// On a read-only disk a file with a value that does not fit cannot be moved
// aside: the values that fit are played, nothing is saved over the file, and
// the store says it cannot save.
TEST(StoreTest, AValueThatDoesNotFitOnAReadOnlyDiskKeepsTheFileAndCannotSave) {
  Store::RequireNonNegative("count");
  Harness h;
  auto dir = h.TempDir() / "ro";
  stilts::test::PrivateMount mount(dir, 64);
  if (!mount.Available()) GTEST_SKIP() << mount.Why();
  const std::string content = R"({"count": -4, "other": 8})";
  { std::ofstream(dir / "progress.json") << content; }
  ASSERT_TRUE(mount.SetReadOnly(true));
  Log::Clear();
  Store::Open(dir);
  EXPECT_EQ(Store::All(), (std::map<std::string, int32_t>{{"other", 8}}));
  EXPECT_TRUE(Store::CannotSave());
  EXPECT_TRUE(Store::LastSaveFailed());
  EXPECT_NE(Store::LastSaveError().find("Read-only file system"), std::string::npos)
      << Store::LastSaveError();
  Store::SetInt("other", 9);
  EXPECT_EQ(ReadText(dir / "progress.json"), content);
  ASSERT_TRUE(mount.SetReadOnly(false));
}

// Entries planted where a temporary file used to go can neither redirect a
// save nor block it.
TEST(StoreTest, PlantedTemporaryEntriesNeitherRedirectNorBlockSaving) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& tmp, const std::filesystem::path& victim)>
        plant;
  };
  const Case cases[] = {
      {"link to another file",
       [](const auto& tmp, const auto& victim) { std::filesystem::create_symlink(victim, tmp); }},
      {"stale directory",
       [](const auto& tmp, const auto&) { std::filesystem::create_directories(tmp / "x"); }},
      {"stale file", [](const auto& tmp, const auto&) { std::ofstream(tmp) << "junk"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    auto dir = h.UseStoreDir();
    auto victim = h.TempDir() / "victim";
    std::ofstream(victim) << "keep me";
    c.plant(dir / "progress.json.tmp", victim);
    Log::Clear();
    Store::SetInt("Level", 5);
    Store::SetInt("Level", 6);
    EXPECT_EQ(ReadText(victim), "keep me");
    EXPECT_FALSE(Store::LastSaveFailed()) << Store::LastSaveError();
    Store::Open(dir);
    EXPECT_EQ(Store::GetInt("Level", 1), 6);
    for (const auto& l : Log::Lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
  }
}

TEST(StoreTest, TemporaryFilesOfWritersThatAreGoneAreRemovedOnOpen) {
  Harness h;
  auto dir = h.UseStoreDir();
  Store::SetInt("Level", 3);
  // A child that exits at once provides the id of a process known to be gone. The wait matters:
  // until it is reaped, an ended child still holds its id. _exit keeps the child from running the
  // test program's exit handlers or flushing its buffers.
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  // The two names differ only in the process id, so that id alone decides which file Open removes.
  auto leftover = dir / ("progress.json.tmp-" + std::to_string(child) + "-1-7");
  auto mine = dir / ("progress.json.tmp-" + std::to_string(::getpid()) + "-1-7");
  std::ofstream(leftover) << "{}";
  std::ofstream(mine) << "{}";
  Store::Open(dir);
  EXPECT_FALSE(std::filesystem::exists(leftover));
  EXPECT_TRUE(std::filesystem::exists(mine)) << "a running writer's file stays";
  EXPECT_EQ(Store::GetInt("Level", 1), 3);
}

// What is not a regular file is left alone, with a warning naming it; nothing hangs.
TEST(StoreTest, SpecialFilesAreLeftAloneAndTheGameStartsFromDefaults) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& file)> make;
    const char* problem;
  };
  const Case cases[] = {
      {"FIFO", [](const auto& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
       "is a FIFO, not a regular file"},
      {"link to /dev/zero", [](const auto& f) { std::filesystem::create_symlink("/dev/zero", f); },
       "is a device, not a regular file"},
      {"directory", [](const auto& f) { std::filesystem::create_directories(f / "x"); },
       "is a directory, not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    auto dir = h.TempDir() / "data";
    std::filesystem::create_directories(dir);
    auto file = dir / "progress.json";
    c.make(file);
    // symlink_status looks at the link itself. Following it would report a device for the link to
    // /dev/zero, and the check at the end could not tell whether the link had been replaced.
    auto kind = std::filesystem::symlink_status(file).type();
    Log::Clear();
    Store::Open(dir);
    EXPECT_EQ(Store::GetInt("Level", 1), 1);
    // Unlike a damaged file, a special one is not renamed: it stays in place and the store runs on
    // defaults.
    EXPECT_TRUE(Store::MovedAsidePath().empty());
    ASSERT_FALSE(Log::Lines().empty());
    const std::string& w = Log::Lines().back().text;
    EXPECT_EQ(Log::Lines().back().level, LogLevel::Warning);
    EXPECT_NE(w.find(file.string()), std::string::npos) << w;
    EXPECT_NE(w.find(c.problem), std::string::npos) << w;
    // Saving by renaming a new file into place would replace a FIFO or a link, so this change must
    // not be saved there.
    Store::SetInt("Level", 4);
    EXPECT_EQ(std::filesystem::symlink_status(file).type(), kind) << "nothing is saved over it";
  }
}

// Real failures of the file system: a full disk and a read-only folder. The
// reason is logged with the path, the game goes on and the next change tries again.
TEST(StoreTest, FailedSavesSayWhyAndAreTriedAgainOnTheNextChange) {
  Harness h;
  auto dir = h.TempDir() / "small";
  stilts::test::PrivateMount mount(dir, 64);
  if (!mount.Available()) GTEST_SKIP() << mount.Why();
  Store::Open(dir);
  Store::SetInt("Level", 1);
  ASSERT_FALSE(Store::LastSaveFailed()) << Store::LastSaveError();

  // Full: fill the disk to the last byte, then save.
  {
    std::ofstream fill(dir / "filler", std::ios::binary);
    std::string block(4096, 'f');
    while (fill.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  Log::Clear();
  Store::SetInt("Level", 2);
  ASSERT_TRUE(Store::LastSaveFailed());
  EXPECT_NE(Store::LastSaveError().find("No space left on device"), std::string::npos)
      << Store::LastSaveError();
  ASSERT_FALSE(Log::Lines().empty());
  EXPECT_EQ(Log::Lines().back().level, LogLevel::Error);
  EXPECT_NE(Log::Lines().back().text.find((dir / "progress.json").string()), std::string::npos)
      << Log::Lines().back().text;
  EXPECT_NE(Log::Lines().back().text.find("No space left on device"), std::string::npos);
  EXPECT_EQ(Store::GetInt("Level"), 2) << "the game goes on with the value";
  EXPECT_NE(ReadText(dir / "progress.json").find("\"Level\": 1"), std::string::npos)
      << "the old file stays";
  std::filesystem::remove(dir / "filler");
  Store::SetInt("0Coin", 5);
  EXPECT_FALSE(Store::LastSaveFailed()) << Store::LastSaveError();
  Store::Open(dir);
  EXPECT_EQ(Store::GetInt("Level"), 2) << "the retry wrote everything";

  // Read-only.
  ASSERT_TRUE(mount.SetReadOnly(true));
  Log::Clear();
  Store::SetInt("Level", 3);
  ASSERT_TRUE(Store::LastSaveFailed());
  EXPECT_NE(Log::Lines().back().text.find("Read-only file system"), std::string::npos)
      << Log::Lines().back().text;
  ASSERT_TRUE(mount.SetReadOnly(false));
  Store::SetInt("Level", 4);
  EXPECT_FALSE(Store::LastSaveFailed()) << Store::LastSaveError();
  Store::Open(dir);
  EXPECT_EQ(Store::GetInt("Level"), 4);
  EXPECT_EQ(Store::GetInt("0Coin"), 5);
}

TEST(StoreTest, ParseAndSerializeRoundTrip) {
  // Covers both ends of the 32-bit range. The smallest is written as -2147483647 - 1 because
  // 2147483648 does not fit an int before the minus is applied.
  std::map<std::string, int32_t> v{
      {"Level", 3}, {"buySkin12", 1}, {"0Coin", 2147483647}, {"x", -2147483647 - 1}};
  std::map<std::string, int32_t> back;
  std::string why;
  ASSERT_TRUE(Store::Parse(Store::Serialize(v), back, why)) << why;
  EXPECT_EQ(back, v);
}

// The file's text is written by hand, as the JSON library would write it:
// compared with the library on keys that need escaping, past ASCII, and none.
TEST(StoreTest, SerializedTextIsTheJsonLibrarysForAnyKeys) {
  // The zero byte needs the explicit length of 6 to be part of the key. JSON requires escapes for
  // characters below 0x20, such as \x07 and \x1f, but not for \x7f.
  const std::vector<std::map<std::string, int32_t>> cases = {
      {},
      {{"Level", 3}, {"buySkin12", 1}, {"0Coin", 2147483647}, {"x", -2147483647 - 1}},
      {{"quote\"back\\slash", 1}, {"tab\tnew\nline\rret", -2}, {"bell\x07\x1f\x7f", 0}},
      {{std::string("nul\0in", 6), 5}, {"\b\f", 6}, {"", 7}},
      {{"\xe5\x85\xb3\xe5\x8d\xa1", 8}, {"plain", 9}},  // UTF-8 goes through the library
  };
  for (const auto& values : cases) {
    // Starting from an explicit object makes the empty case print as {} and not as null. Both this
    // object and std::map keep keys sorted, so the two texts list them in the same order.
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [k, v] : values) j[k] = v;
    // Starts with text in it, so a serializer that appended without clearing would fail the
    // comparison.
    std::string mine = "kept storage is cleared first";
    Store::SerializeInto(values, mine);
    EXPECT_EQ(mine, j.dump(2) + "\n");
    EXPECT_EQ(Store::Serialize(values), mine);
  }
}

// Changes in a batch reach the file in one write when the outermost batch
// ends; without one, each change is written at once.
TEST(StoreTest, ABatchOfChangesIsWrittenOnceWhenItEnds) {
  Harness h;
  auto dir = h.UseStoreDir();
  int writes = 0;
  Store::SetWrittenHook([&] { ++writes; });
  struct Unhook {
    ~Unhook() { Store::SetWrittenHook(nullptr); }
  } unhook;
  Store::Open(dir);
  Store::BeginBatch();
  Store::SetInt("Level", 4);
  Store::BeginBatch();
  Store::SetInt("HighestLevel", 4);
  Store::EndBatch();
  EXPECT_EQ(writes, 0) << "the outer batch is still open";
  EXPECT_FALSE(std::filesystem::exists(Store::FilePath()));
  Store::EndBatch();
  EXPECT_EQ(writes, 1);
  std::map<std::string, int32_t> onDisk;
  std::string why;
  ASSERT_TRUE(Store::Parse(ReadText(Store::FilePath()), onDisk, why)) << why;
  EXPECT_EQ(onDisk, (std::map<std::string, int32_t>{{"HighestLevel", 4}, {"Level", 4}}));
  Store::BeginBatch();
  Store::SetInt("Level", 4);  // unchanged
  Store::EndBatch();
  Store::EndBatch();  // one too many ends nothing
  EXPECT_EQ(writes, 1) << "a batch without a change writes nothing";
  Store::SetInt("Level", 5);
  EXPECT_EQ(writes, 2) << "outside a batch a change is written at once";
}

}  // namespace

// The browser carries the store's folder to its storage after each change:
// the hook must see every change already in the file, and nothing else.
TEST(StoreTest, WrittenHookSeesEachChangeOnDiskAndTheMoveAside) {
  Harness h;
  auto dir = h.TempDir() / "data";
  std::filesystem::create_directories(dir);
  { std::ofstream(dir / "progress.json") << "{\"Level\": "; }
  std::vector<std::string> seen;  // the file as the hook found it
  Store::SetWrittenHook([&] {
    std::filesystem::path f = dir / "progress.json";
    seen.push_back(std::filesystem::exists(f) ? ReadText(f) : "<none>");
  });
  struct Unhook {
    ~Unhook() { Store::SetWrittenHook(nullptr); }
  } unhook;

  Store::Open(dir);
  ASSERT_EQ(seen.size(), 1u) << "moving the damaged file aside is a change";
  EXPECT_EQ(seen[0], "<none>");
  Store::SetInt("Level", 3);
  Store::SetInt("Level", 3);  // unchanged: nothing written
  Store::SetInt("0Coin", 20);
  Store::DeleteKey("absent");
  Store::DeleteKey("Level");
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_NE(seen[1].find("\"Level\": 3"), std::string::npos) << seen[1];
  EXPECT_NE(seen[2].find("\"0Coin\": 20"), std::string::npos) << seen[2];
  EXPECT_EQ(seen[3].find("Level"), std::string::npos) << seen[3];

  Store::OpenInMemory();
  Store::SetInt("Level", 9);
  EXPECT_EQ(seen.size(), 4u) << "an in-memory store writes nothing";
}

namespace {

// Saving in the background, switched off again whatever the test does.
struct InBackground {
  InBackground() { Store::SaveInBackground(true); }
  ~InBackground() {
    // The writer is idle before its hook goes.
    Store::Flush();
    AtomicFile::SetStepHook(nullptr);
    Store::SaveInBackground(false);
    Store::SetWrittenHook(nullptr);
  }
};

std::map<std::string, int32_t> OnDisk(const std::filesystem::path& file) {
  std::map<std::string, int32_t> values;
  std::string why;
  EXPECT_TRUE(Store::Parse(ReadText(file), values, why)) << why;
  return values;
}

}  // namespace

// The writer thread takes the disk off the game thread: while it is held in a
// write, the game goes on changing and committing; it then writes only the
// latest state, never an older one after it, each change handed over once.
TEST(StoreTest, InTheBackgroundTheLatestStateIsWrittenInOrderOffTheGameThread) {
  Harness h;
  auto dir = h.UseStoreDir();
  InBackground background;
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::vector<std::thread::id> writers;
  std::vector<std::string> written;  // the text of each write, as it reached the disk
  AtomicFile::SetStepHook([&](AtomicFile::Step step, const std::filesystem::path& file) {
    std::unique_lock<std::mutex> lock(m);
    if (step == AtomicFile::Step::Create) {
      writers.push_back(std::this_thread::get_id());
      cv.notify_all();
      cv.wait(lock, [&] { return release; });  // held until the game has moved on
    }
    if (step == AtomicFile::Step::FlushFolder) written.push_back(ReadText(file));
    return 0;
  });
  Store::SetInt("Level", 1);
  EXPECT_FALSE(std::filesystem::exists(Store::FilePath())) << "nothing is written before a commit";
  Store::Commit();  // the writer takes it and is held
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return !writers.empty(); });
  }
  for (int32_t i = 2; i <= 4; ++i) {
    Store::SetInt("Level", i);
    Store::SetInt("0Coin", i * 10);
    Store::Commit();
  }
  EXPECT_FALSE(std::filesystem::exists(Store::FilePath())) << "the game thread did not wait";
  {
    std::lock_guard<std::mutex> lock(m);
    release = true;
  }
  cv.notify_all();
  EXPECT_TRUE(Store::Flush()) << Store::LastSaveError();
  ASSERT_EQ(written.size(), 2u) << "the first state, then only the latest";
  EXPECT_EQ(written[0], Store::Serialize({{"Level", 1}}));
  EXPECT_EQ(written[1], Store::Serialize({{"Level", 4}, {"0Coin", 40}}));
  for (std::thread::id id : writers) EXPECT_NE(id, std::this_thread::get_id());

  Store::SetInt("Level", 5);
  EXPECT_TRUE(Store::Flush()) << "a flush commits what is not handed over yet";
  EXPECT_EQ(written.size(), 3u);
  EXPECT_EQ(OnDisk(Store::FilePath()),
            (std::map<std::string, int32_t>{{"Level", 5}, {"0Coin", 40}}));
  EXPECT_TRUE(Store::Flush());
  EXPECT_EQ(written.size(), 3u) << "nothing new: nothing written";
  // Reopening saves what the store held first.
  Store::SetInt("Level", 6);
  Store::Open(dir);
  EXPECT_EQ(Store::GetInt("Level"), 6);
}

// A write that fails in the background (here its flush, before the rename)
// leaves the old file whole; the game thread hears of it at the next commit
// or flush, logs it there, and the next change writes everything again.
TEST(StoreTest, InTheBackgroundAFailedWriteKeepsTheOldFileAndIsReportedOnTheGameThread) {
  using Step = AtomicFile::Step;
  for (Step failing : {Step::Create, Step::Write, Step::Flush, Step::Rename}) {
    SCOPED_TRACE(static_cast<int>(failing));
    Harness h;
    h.UseStoreDir();
    InBackground background;
    Store::SetInt("Level", 3);
    ASSERT_TRUE(Store::Flush());
    const std::string before = ReadText(Store::FilePath());
    AtomicFile::FailStep(failing, EIO);
    Log::Clear();
    Store::SetInt("Level", 4);
    EXPECT_FALSE(Store::Flush());
    EXPECT_TRUE(Store::LastSaveFailed());
    EXPECT_FALSE(Store::CannotSave());
    EXPECT_NE(Store::LastSaveError().find("Input/output error"), std::string::npos)
        << Store::LastSaveError();
    EXPECT_EQ(ReadText(Store::FilePath()), before) << "the old file stays whole";
    EXPECT_TRUE(Log::AnyStartsWith("Store: cannot save " + Store::FilePath().string() + ": "));
    EXPECT_EQ(Store::GetInt("Level"), 4) << "the game goes on with the value";
    AtomicFile::FailStep(failing, 0);
    Store::SetInt("0Coin", 1);
    EXPECT_TRUE(Store::Flush()) << Store::LastSaveError();
    EXPECT_EQ(OnDisk(Store::FilePath()),
              (std::map<std::string, int32_t>{{"Level", 4}, {"0Coin", 1}}));
  }
}
