// Reading what the program is pointed at: regular files of bounded size only,
// JSON of bounded shape, and input quoted safely in messages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/services/BoundedFile.h"
#include "platform/services/Error.h"
#include "platform/services/JsonLimits.h"
#include "platform/services/QuotedText.h"
#include "support/ScratchDir.h"

using namespace platform;

namespace {

// Checks the guards that input passes before the program uses it. Files are read under a byte
// limit, giving a status, a problem text and the content, or an exception with the same problem
// text. JSON text is measured for depth and item count without being parsed, and input shown in
// messages is quoted with unprintable bytes escaped. The tests are tables of cases and share no
// state.
TEST(BoundedFileTest, OnlyRegularFilesWithinTheLimitAreRead) {
  stilts::test::ScratchDir dir;
  const auto& d = dir.Path();
  std::ofstream(d / "small.txt") << "hello";
  std::ofstream(d / "big.txt") << std::string(2000, 'x');
  std::filesystem::create_directory(d / "folder");
  // Nothing opens this FIFO for writing, so an ordinary blocking open for reading would hang the
  // test.
  ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
  // Reading /dev/zero never reaches an end, so it has to be refused by its kind rather than by its
  // length.
  std::filesystem::create_symlink("/dev/zero", d / "zero");
  std::filesystem::create_symlink(d / "small.txt", d / "link.txt");
  struct Case {
    const char* name;
    BoundedFile::Status status;
    const char* problem;
  };
  const Case cases[] = {
      {"small.txt", BoundedFile::Status::Ok, ""},
      {"link.txt", BoundedFile::Status::Ok, ""},  // a link to a regular file is followed
      {"big.txt", BoundedFile::Status::TooLarge, "is larger than the limit of 1000 bytes"},
      {"folder", BoundedFile::Status::NotRegular, "is a directory, not a file"},
      {"fifo", BoundedFile::Status::NotRegular, "is a FIFO, not a regular file"},  // never blocks
      {"zero", BoundedFile::Status::NotRegular, "is a device, not a regular file"},
      {"absent", BoundedFile::Status::Missing, "cannot open the file: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoundedFile::Result r = BoundedFile::Read(d / c.name, 1000);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.problem, c.problem);
    EXPECT_EQ(r.text, c.status == BoundedFile::Status::Ok ? "hello" : "");
    if (c.status != BoundedFile::Status::Ok) {
      // The message starts with the name the caller passes, not with the path that was opened.
      try {
        BoundedFile::ReadOrThrow(d / c.name, "shown/as", 1000);
        ADD_FAILURE() << "no error";
      } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), std::string("shown/as: ") + c.problem);
      }
    }
  }
  EXPECT_EQ(BoundedFile::Read(d / "big.txt", 2000).text.size(), 2000u) << "the limit itself fits";
}

TEST(BoundedFileTest, JsonShapeIsCheckedBeforeParsing) {
  struct Case {
    std::string text;
    const char* expected;  // empty: within the limits
  };
  // The position given is that of the character that breaks the limit. In the three-line case the
  // brace is level 1, so the fourth bracket is level 5, at column 3 + 4 = 7. In the six-item list
  // it is the fifth comma, at column 11, that announces one item too many.
  const Case cases[] = {
      {R"({"a": [1, 2, {"b": [3]}]})", ""},
      {std::string(4, '[') + std::string(4, ']'), ""},
      {std::string(5, '[') + std::string(5, ']'),
       "line 1, column 5: lists and objects nest deeper than 4 levels (the limit)"},
      {"{\n  \"a\":\n   [[[[",
       "line 3, column 7: lists and objects nest deeper than 4 levels (the limit)"},
      {R"(["[[[[[[", "{{{{{{", "\"[[[[["])", ""},  // brackets inside strings do not count
      {"[1,2,3,4,5,6]", "line 1, column 11: a list or object holds more than 5 items (the limit)"},
      {"[1,2,3,4,5]", ""},
      {"not json at all", ""},  // left to the parser
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(JsonLimits::Check(c.text, 4, 5), c.expected);
  }
}

TEST(BoundedFileTest, QuotedInputEscapesWhatIsNotPrintable) {
  struct Case {
    std::string in;
    const char* out;
  };
  const Case cases[] = {
      {"centre", R"("centre")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"tab\there\nline\r", R"("tab\there\nline\r")"},
      {std::string("nul\0bell\a", 9), R"("nul\x00bell\x07")"},
      {"\x1b[2J\x7f", R"("\x1b[2J\x7f")"},
      {"\xe4\xb8\xad\xe6\x96\x87", "\"\xe4\xb8\xad\xe6\x96\x87\""},  // UTF-8 stays as it is
      {"\xff\xc3(\xe4\xb8", R"("\xff\xc3(\xe4\xb8")"},               // broken UTF-8 does not
      // Well-formed but invisible or acting on the terminal: a byte-order mark,
      // the one-byte CSI of C1, a zero-width space, a right-to-left override.
      {"\xef\xbb\xbfroad", R"("\ufeffroad")"},
      {"\xc2\x9b"
       "2J",
       R"("\u009b2J")"},
      {"a\xe2\x80\x8b"
       "b\xe2\x80\xae",
       R"("a\u200bb\u202e")"},
      {std::string(100, 'w'), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    if (c.out)
      EXPECT_EQ(QuotedText::Of(c.in), c.out);
    else
      EXPECT_EQ(QuotedText::Of(c.in), "\"" + std::string(QuotedText::kMaxShown, 'w') + "...\"");
  }
}

}  // namespace
