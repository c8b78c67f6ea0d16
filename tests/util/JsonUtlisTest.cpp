/*
 * Checks how JsonUtlis reads a JSON object into a map with JsonToDic and writes a map as JSON text
 * with DicToJson, and what each logs on the way. Reading takes the values first and then the keys
 * in text order, so a bad value empties the result, while a bad or repeated key stops reading and
 * keeps the members before it. Failures mostly show up as lines in the shared platform log, which
 * the fixture clears before each test and looping tests clear again for each case. Writing two
 * keys with the same text throws instead.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/services/Error.h"
#include "platform/services/Log.h"
#include "util/JsonUtlis.h"

namespace stilts::json_test {

// A key type the reader cannot produce.
struct Handle {
  int id = 0;
  // std::map needs an order for its keys, and the defaulted operator also brings the == used when
  // maps are compared.
  auto operator<=>(const Handle&) const = default;
};

}  // namespace stilts::json_test

namespace stilts {
namespace {

// These are the fixed beginnings of the log lines; the detail follows directly after. For
// kUnhandled that is the key type's name and a closing '!'.
const std::string kParseError = "@JsonUtlis parse json error !@";
const std::string kWriteError = "@JsonUtlis DicToJson error !@";
const std::string kUnhandled = "@JsonUtlis JsonToDic un handle type = ";

class JsonUtlisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Log::SetEcho(false);
    // The log is static and outlives a test, so lines left by an earlier one would upset the exact
    // counts below.
    platform::Log::Clear();
  }

  static const std::vector<platform::LogLine>& Lines() { return platform::Log::Lines(); }

  // The single logged line, which must be an error starting with `prefix`;
  // returns the rest of it.
  static std::string OnlyErrorAfter(const std::string& prefix) {
    EXPECT_EQ(Lines().size(), 1u);
    // A failed EXPECT does not leave the function, and calling front() on an empty log would be
    // undefined, so the helper returns here.
    if (Lines().size() != 1) return {};
    const platform::LogLine& line = Lines().front();
    EXPECT_EQ(line.level, platform::LogLevel::Error);
    EXPECT_EQ(line.text.substr(0, prefix.size()), prefix) << line.text;
    // substr throws when its start lies past the end. Taking the smaller length makes a line
    // shorter than the prefix give an empty rest, after the check above has already reported it.
    return line.text.substr(std::min(prefix.size(), line.text.size()));
  }

  // Member names of a written object, in the order they were written.
  static std::vector<std::string> MemberNames(const std::string& json) {
    // ordered_json keeps members in text order; plain json would sort the names and hide the order
    // the writer chose.
    const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(json);
    std::vector<std::string> names;
    for (const auto& [name, value] : doc.items()) {
      names.push_back(name);
    }
    return names;
  }
};

TEST_F(JsonUtlisTest, ReadsMembersWithConvertedKeys) {
  using Ints = std::map<std::int32_t, std::string>;
  // The extra parentheses keep the commas between template arguments from being read as separate
  // macro arguments.
  EXPECT_EQ((JsonUtlis::JsonToDic<std::int32_t, std::string>(R"({"1":"one","2":"two"})")),
            (Ints{{1, "one"}, {2, "two"}}));

  // Blanks around the digits, a leading plus and a negative zero are accepted, and both ends of
  // the 32-bit range fit. The expected minimum is written as -2147483647 - 1 because 2147483648 on
  // its own does not fit an int.
  EXPECT_EQ((JsonUtlis::JsonToDic<std::int32_t, int>(
                R"({" 7 ":1,"+3":2,"-0":3,"2147483647":4,"-2147483648":5,"\t12\n":6})")),
            (std::map<std::int32_t, int>{
                {7, 1}, {3, 2}, {0, 3}, {2147483647, 4}, {-2147483647 - 1, 5}, {12, 6}}));

  // An unsigned key may carry a minus sign only if its value is still zero: "-0" reads as 0, while
  // "-1" is refused in a later test.
  EXPECT_EQ((JsonUtlis::JsonToDic<std::uint32_t, double>(R"({"4294967295":1.5,"-0":2,"+8":3})")),
            (std::map<std::uint32_t, double>{{4294967295u, 1.5}, {0, 2}, {8, 3}}));

  // Text keys are taken as written, blanks and leading zeros included.
  EXPECT_EQ((JsonUtlis::JsonToDic<std::string, bool>(R"({" 1 ":true,"01":false,"":true})")),
            (std::map<std::string, bool>{{" 1 ", true}, {"01", false}, {"", true}}));

  EXPECT_EQ((JsonUtlis::JsonToDic<std::string, std::vector<int>>(R"({"a":[1,2],"b":[]})")),
            (std::map<std::string, std::vector<int>>{{"a", {1, 2}}, {"b", {}}}));

  EXPECT_TRUE(Lines().empty());
}

// Keys are compared after conversion, so "01" repeats "1" and " 2" repeats "2", though the message
// quotes the name as written. In {"5":1,"1":2,"01":3,"0":4} the members 5 and 1 are kept, "01"
// stops the reading and "0" is not reached. A long row of nines is still a decimal integer, so it
// is reported as out of range, not as malformed.
TEST_F(JsonUtlisTest, BadMemberNameStopsReadingButKeepsEarlierMembers) {
  struct Case {
    const char* json;
    std::map<std::int32_t, int> kept;
    std::string message;
  };
  // The members are deliberately out of sorted order: what survives must be
  // what came before the failure in the text.
  const std::vector<Case> cases = {
      {R"({"9":1,"x":2,"1":3})", {{9, 1}}, "member name 'x' is not a decimal integer"},
      {R"({"5":1,"1":2,"01":3,"0":4})", {{5, 1}, {1, 2}}, "member '01' repeats an earlier key"},
      {R"({"2":1," 2":2})", {{2, 1}}, "member ' 2' repeats an earlier key"},
      // the same name written twice reads like two names of the same key
      {R"({"1":1,"1":2})", {{1, 1}}, "member '1' repeats an earlier key"},
      {R"({"5":1,"7":2,"5":3,"8":4})", {{5, 1}, {7, 2}}, "member '5' repeats an earlier key"},
      {R"({"3":1,"2147483648":2})",
       {{3, 1}},
       "member name '2147483648' is out of range for a 32-bit integer"},
      {R"({"-2147483649":1})",
       {},
       "member name '-2147483649' is out of range for a 32-bit integer"},
      {R"({"":1})", {}, "member name '' is not a decimal integer"},
      {R"({"4":1," ":2})", {{4, 1}}, "member name ' ' is not a decimal integer"},
      {R"({"-":1})", {}, "member name '-' is not a decimal integer"},
      {R"({"1 2":1})", {}, "member name '1 2' is not a decimal integer"},
      {R"({"1.0":1})", {}, "member name '1.0' is not a decimal integer"},
      {R"({"+-1":1})", {}, "member name '+-1' is not a decimal integer"},
      {R"({"99999999999999999999":1})",
       {},
       "member name '99999999999999999999' is out of range for a 32-bit integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    platform::Log::Clear();
    EXPECT_EQ((JsonUtlis::JsonToDic<std::int32_t, int>(c.json)), c.kept);
    // The whole rest of the line is compared, so the wording and the quoted name are both part of
    // the contract.
    EXPECT_EQ(OnlyErrorAfter(kParseError), c.message);
  }
}

TEST_F(JsonUtlisTest, RepeatedNamesKeepTheFirstMember) {
  struct Case {
    const char* json;
    std::map<std::string, int> kept;
    std::string message;
  };
  // In the last case "a" is repeated before "b" is. Reading stops there, so only "a" is reported
  // and the first values of both are kept.
  const Case cases[] = {
      {R"({"a":1,"a":2})", {{"a", 1}}, "member 'a' repeats an earlier key"},
      {R"({"a":1,"b":2,"a":3,"c":4})", {{"a", 1}, {"b", 2}}, "member 'a' repeats an earlier key"},
      {R"({"b":1,"a":2,"a":3,"b":4})", {{"b", 1}, {"a", 2}}, "member 'a' repeats an earlier key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    platform::Log::Clear();
    EXPECT_EQ((JsonUtlis::JsonToDic<std::string, int>(c.json)), c.kept);
    EXPECT_EQ(OnlyErrorAfter(kParseError), c.message);
  }

  // Objects inside values: a repeated name there is a bad value.
  platform::Log::Clear();
  const auto nested =
      JsonUtlis::JsonToDic<std::string, nlohmann::ordered_json>(R"({"a":{"x":1,"y":{"x":2}}})");
  EXPECT_EQ(nested.at("a").at("y").at("x"), 2) << "the same name in another object is no repeat";
  EXPECT_TRUE(Lines().empty());
  // A repeat inside a value fails while the values are read, before any key is stored, so even the
  // good member "a" is lost. The same mistake at the top level would have kept it.
  EXPECT_TRUE(
      (JsonUtlis::JsonToDic<std::string, nlohmann::ordered_json>(R"({"a":1,"b":{"x":1,"x":2}})"))
          .empty());
  EXPECT_EQ(OnlyErrorAfter(kParseError), "a value repeats the member name 'x'");
}

// What counts is the number, not how it is written: 1e3 is 1000 and -0.0 is 0, while 7.5 is
// refused and not cut to 7.
TEST_F(JsonUtlisTest, IntegerValuesAreWholeNumbers) {
  // A whole number written with a fraction or an exponent is still whole.
  EXPECT_EQ((JsonUtlis::JsonToDic<std::int32_t, int>(R"({"1":2.0,"2":1e3,"3":-0.0})")),
            (std::map<std::int32_t, int>{{1, 2}, {2, 1000}, {3, 0}}));
  EXPECT_TRUE(Lines().empty());
  // Floating value types take any number, but no truth value.
  EXPECT_EQ((JsonUtlis::JsonToDic<std::int32_t, double>(R"({"1":1.5,"2":3})")),
            (std::map<std::int32_t, double>{{1, 1.5}, {2, 3}}));
  EXPECT_TRUE((JsonUtlis::JsonToDic<std::int32_t, double>(R"({"1":true})")).empty());
  EXPECT_EQ(OnlyErrorAfter(kParseError), "value of member '1' is not a number");
  platform::Log::Clear();
  EXPECT_TRUE((JsonUtlis::JsonToDic<std::string, std::uint32_t>(R"({"n":7.5})")).empty());
  EXPECT_EQ(OnlyErrorAfter(kParseError), "value of member 'n' is not a whole number");
}

TEST_F(JsonUtlisTest, UnsignedKeysRefuseNegativesAndOverflow) {
  // One step outside each end of the range: below 0, and above 4294967295.
  for (const char* name : {"-1", "4294967296"}) {
    SCOPED_TRACE(name);
    platform::Log::Clear();
    // Builds for example {"7":0,"-1":1}. The good member comes first, so the result also shows
    // that it survives the bad key.
    const std::string json = std::string(R"({"7":0,")") + name + R"(":1})";
    EXPECT_EQ((JsonUtlis::JsonToDic<std::uint32_t, int>(json)),
              (std::map<std::uint32_t, int>{{7, 0}}));
    EXPECT_EQ(OnlyErrorAfter(kParseError), std::string("member name '") + name +
                                               "' is out of range for a 32-bit unsigned integer");
  }
}

// 3e9 and 1e300 are whole numbers, so they fail on size, whereas 1.5 and -0.25 fail on their
// fraction. In the last case the repeated "1" alone would have left {1: 1}; the text value of "3"
// is met earlier, during the value pass, and empties the map.
TEST_F(JsonUtlisTest, UnreadableTextOrValuesGiveAnEmptyMap) {
  // Values are all read before any key, so one bad value anywhere empties
  // the result even when the members before it are fine.
  for (const char* json :
       {"not json", "", R"({"1":1,)", "[1,2]", "null", "42", R"({"1":1,"2":"two"})",
        R"({"1":1,"2":null})",
        // numbers that do not fit the value type
        R"({"1":1,"2":2011111111111111111111111111111111111})", R"({"1":1,"2":3e9})",
        R"({"1":1,"2":-2147483649})", R"({"1":1,"2":1e300})",
        // not whole numbers: neither is quietly made one
        R"({"1":1,"2":1.5})", R"({"1":1,"2":true})", R"({"1":false})", R"({"1":-0.25})",
        // a bad value after a repeated name still empties the map
        R"({"1":1,"1":2,"3":"three"})"}) {
    SCOPED_TRACE(json);
    platform::Log::Clear();
    EXPECT_TRUE((JsonUtlis::JsonToDic<std::int32_t, int>(json)).empty());
    // The causes range from broken syntax to unsuitable values, so the test asks only for one
    // error line with some detail after the prefix.
    EXPECT_FALSE(OnlyErrorAfter(kParseError).empty());
  }
}

// An unsupported key type does not stop the reading: each member is skipped with a warning of its
// own, so three members give three lines.
TEST_F(JsonUtlisTest, UnreadableKeyTypeWarnsOncePerMember) {
  EXPECT_TRUE((JsonUtlis::JsonToDic<json_test::Handle, int>(R"({"1":1,"2":2,"3":3})")).empty());
  ASSERT_EQ(Lines().size(), 3u);
  for (const platform::LogLine& line : Lines()) {
    EXPECT_EQ(line.level, platform::LogLevel::Warning);
    EXPECT_EQ(line.text, kUnhandled + "stilts::json_test::Handle!");
  }

  platform::Log::Clear();
  EXPECT_TRUE((JsonUtlis::JsonToDic<std::int64_t, int>(R"({"1":1,"2":2})")).empty());
  ASSERT_EQ(Lines().size(), 2u);
  for (const platform::LogLine& line : Lines()) {
    EXPECT_EQ(line.level, platform::LogLevel::Warning);
    // 64-bit keys are not handled either. The printed name of std::int64_t depends on the
    // platform, so only the beginning and the final '!' are checked.
    EXPECT_EQ(line.text.substr(0, kUnhandled.size()), kUnhandled);
    EXPECT_EQ(line.text.back(), '!');
  }

  // No members, nothing to warn about.
  platform::Log::Clear();
  EXPECT_TRUE((JsonUtlis::JsonToDic<std::int64_t, int>("{}")).empty());
  EXPECT_TRUE(Lines().empty());
}

TEST_F(JsonUtlisTest, WritesKeysAsTheirTextInMapOrder) {
  EXPECT_EQ((JsonUtlis::DicToJson<std::int32_t, int>({})), "{}");

  const std::string ints =
      JsonUtlis::DicToJson<std::int32_t, std::string>({{10, "ten"}, {-5, "minus"}, {2, "two"}});
  // The order is numeric, as in the map: sorted as text, "10" would come before "2".
  EXPECT_EQ(MemberNames(ints), (std::vector<std::string>{"-5", "2", "10"}));
  // Looking a member up by name does not depend on order, so plain json will do here.
  EXPECT_EQ(nlohmann::json::parse(ints)["10"], "ten");

  // Whole doubles lose their fraction, so -3.0 becomes "-3", and 0.1 is written in its short form
  // without rounding digits.
  EXPECT_EQ(MemberNames(JsonUtlis::DicToJson<double, int>({{0.1, 1}, {2.5, 2}, {-3.0, 3}})),
            (std::vector<std::string>{"-3", "0.1", "2.5"}));
  EXPECT_EQ(MemberNames(JsonUtlis::DicToJson<bool, int>({{true, 1}, {false, 0}})),
            (std::vector<std::string>{"false", "true"}));
  EXPECT_EQ(MemberNames(JsonUtlis::DicToJson<std::string, int>({{" b ", 1}, {"", 2}})),
            (std::vector<std::string>{"", " b "}));
  EXPECT_TRUE(Lines().empty());
}

// The samples are chosen for what could get lost on the way: the limits of each key type, an empty
// text, quotes and backslashes that need escaping, a very large double, an empty list and a key
// outside ASCII.
TEST_F(JsonUtlisTest, WrittenTextReadsBackToAnEqualMap) {
  const std::map<std::int32_t, std::string> ints = {
      {-2147483647 - 1, "min"}, {0, ""}, {7, "quote\" and \\ slash"}, {2147483647, "max"}};
  EXPECT_EQ((JsonUtlis::JsonToDic<std::int32_t, std::string>(JsonUtlis::DicToJson(ints))), ints);

  const std::map<std::uint32_t, double> unsigneds = {{0, -0.5}, {4294967295u, 1e300}};
  EXPECT_EQ((JsonUtlis::JsonToDic<std::uint32_t, double>(JsonUtlis::DicToJson(unsigneds))),
            unsigneds);

  const std::map<std::string, std::vector<int>> texts = {{"a b", {1, 2, 3}}, {"\xE4\xB8\xAD", {}}};
  EXPECT_EQ((JsonUtlis::JsonToDic<std::string, std::vector<int>>(JsonUtlis::DicToJson(texts))),
            texts);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(JsonUtlisTest, KeysWithTheSameTextFormReachTheCaller) {
  // Distinct pointers, same text.
  const char first[] = "k";
  const char second[] = "k";
  // std::map orders these keys by address, not by content, so both entries go in although they
  // would be written under one name. The size check below makes sure of that before the writer is
  // tried.
  const std::map<const char*, int> dic = {{first, 1}, {second, 2}};
  ASSERT_EQ(dic.size(), 2u);
  EXPECT_THROW((JsonUtlis::DicToJson<const char*, int>(dic)), platform::Error);
  // This case is thrown to the caller and not logged, unlike the writer failures in the next test.
  EXPECT_TRUE(Lines().empty());
}

// The byte FF cannot occur in UTF-8. One bad value makes the whole result empty, so the good
// member before it is not written either.
TEST_F(JsonUtlisTest, WriterFailureIsLoggedAndGivesEmptyText) {
  // nlohmann refuses to write text that is not UTF-8, in values and names alike.
  EXPECT_EQ((JsonUtlis::DicToJson<std::int32_t, std::string>({{1, "ok"}, {2, "bad\xFF"}})), "");
  EXPECT_FALSE(OnlyErrorAfter(kWriteError).empty());

  platform::Log::Clear();
  // The same byte in a member name fails in the same way.
  EXPECT_EQ((JsonUtlis::DicToJson<std::string, int>({{"bad\xFF", 1}})), "");
  EXPECT_FALSE(OnlyErrorAfter(kWriteError).empty());
}

}  // namespace
}  // namespace stilts
