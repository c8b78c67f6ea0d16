// The stored language, the phrase table and the labels translated in place.
#include <gtest/gtest.h>

#include "common/Language.h"
#include "common/StringExtensions.h"
#include "platform/core/Node.h"
#include "platform/services/Device.h"
#include "platform/services/Log.h"
#include "platform/services/Store.h"
#include "platform/widgets/Text.h"
#include "support/Harness.h"

using namespace platform;
using stilts::Language;
using stilts::StringComparison;
using stilts::StringExtensions;
using stilts::test::Harness;

namespace {

// Checks how a language is chosen, how a phrase is swapped for its translation, and how labels
// follow a change. The phrase tests set a device or stored language, call Language directly and
// compare the returned text or positions. The label tests run a scene: the language is stored
// first, the labels are added, Start translates them, and later changes reach them through
// Language::CallbackList. Loops that touch the device or the store make a new Harness for each
// case, so no case sees the language left by the one before.
constexpr int kZh = SystemLanguage::Chinese;
constexpr int kEn = SystemLanguage::English;

// InitLanguage folds the three Chinese device codes into kZh and the other codes tried here into
// kEn, so a French device ends up with English stored.
TEST(LanguageTest, FirstRunTakesTheDeviceLanguageOnce) {
  struct Case {
    int device;
    int stored;
  };
  const Case cases[] = {
      {SystemLanguage::Chinese, kZh},
      {SystemLanguage::ChineseSimplified, kZh},
      {SystemLanguage::ChineseTraditional, kZh},
      {SystemLanguage::English, kEn},
      {SystemLanguage::French, kEn},
      {SystemLanguage::Unknown, kEn},
  };
  for (const Case& c : cases) {
    Harness h;
    Device::SetSystemLanguage(c.device);
    // This holds on a French device too: IsChinese does not ask the device, so InitLanguage has to
    // run before its answer means anything.
    EXPECT_TRUE(Language::IsChinese()) << "nothing stored yet reads as Chinese";
    Language::InitLanguage();
    EXPECT_EQ(Store::GetInt("language", -1), c.stored) << "device " << c.device;

    // Once stored, a different device language changes nothing.
    Device::SetSystemLanguage(c.stored == kZh ? SystemLanguage::French : SystemLanguage::Chinese);
    // The device now points to the opposite choice, so a second call that stored again would flip
    // the value and fail below.
    Language::InitLanguage();
    EXPECT_EQ(Store::GetInt("language", -1), c.stored) << "device " << c.device;
    EXPECT_EQ(Language::IsChinese(), c.stored == kZh);
  }
}

// GetStr replaces only the matched stretch and keeps the text around it. A phrase is looked up by
// its English text or, outside whole-text mode, by a translation, and is then written in the
// current language.
TEST(LanguageTest, GetStrTranslatesThePhraseInsideATextOrTheWholeText) {
  struct Case {
    const char* text;
    bool allMatch;
    int language;
    const char* expected;
  };
  // For the emoji before "Next!", the emoji fills units 0 and 1, so the match runs from 2 up to 6;
  // counting whole characters would cut one unit too early. In "ÀB Next" the phrase starts at unit
  // 3 but at byte 4, which catches byte offsets used as unit offsets.
  const Case cases[] = {
      {"Restart", false, kZh, "重新开始"},
      {"重新开始", false, kEn, "Restart"},  // found through the translation list
      {"RESTART", false, kEn, "Restart"},   // the table's letter case wins
      {"Next Level", false, kZh, "下一关 Level"},
      {"About Setup", false, kZh, "关于我们 Setup"},  // first phrase in table order only
      {"Congratulations!", false, kZh, "恭喜您过关！"},
      {"Hello", false, kZh, "Hello"},
      {"setup", true, kZh, "设置"},
      {"Setup now", true, kZh, "Setup now"},
      {"设置", true, kEn, "设置"},  // whole-text mode never matches a translation
      {"Setup", true, kEn, "Setup"},
      {"Restart", false, SystemLanguage::French, "Restart"},  // no translations for that code
      // Positions in 16-bit units: a character outside the basic plane takes two.
      {"\U0001F600Next!", false, kZh, "\U0001F600下一关!"},
      {"\U0001F600重新开始\U0001F600", false, kEn, "\U0001F600Restart\U0001F600"},
      {"ÀB Next", false, kZh, "ÀB 下一关"},
  };
  for (const Case& c : cases) {
    Harness h;
    // Stored directly instead of through InitLanguage, which would turn the French code into
    // English and leave the case without translations untested.
    Store::SetInt("language", c.language);
    EXPECT_EQ(Language::GetStr(c.text, c.allMatch), c.expected)
        << c.text << " allMatch " << c.allMatch << " language " << c.language;
  }
}

// Here the device code is used as it is, without the folding InitLanguage does. A
// ChineseSimplified device therefore reads "Restart" until InitLanguage has stored kZh.
TEST(LanguageTest, GetStrUsesTheDeviceLanguageWhileNothingIsStored) {
  struct Case {
    int device;
    const char* expected;
  };
  const Case cases[] = {
      {SystemLanguage::Chinese, "重新开始"},
      // Only code 6 has translations, so the Chinese variants stay English.
      {SystemLanguage::ChineseSimplified, "Restart"},
      {SystemLanguage::ChineseTraditional, "Restart"},
      {SystemLanguage::English, "Restart"},
  };
  for (const Case& c : cases) {
    Harness h;
    Device::SetSystemLanguage(c.device);
    EXPECT_EQ(Language::GetStr("Restart", false), c.expected) << "device " << c.device;
    // A lookup must not store anything, because InitLanguage leaves a stored language alone and
    // would then never make its own choice.
    EXPECT_FALSE(Store::HasKey("language"));
  }
}

TEST(LanguageTest, CompareAndFindLanguageReportPositionsIn16BitUnits) {
  Harness h;
  int begin = 0;
  int end = 0;
  // The emoji takes units 0 and 1 and "xx" takes 2 and 3, so the phrase covers 4 to 7. The end is
  // exclusive, hence 8.
  EXPECT_TRUE(Language::Compare("\U0001F600xx重新开始", "重新开始", begin, end));
  EXPECT_EQ(begin, 4);
  EXPECT_EQ(end, 8);
  EXPECT_TRUE(Language::Compare("say NEXT", "next", begin, end));
  EXPECT_EQ(begin, 4);
  EXPECT_EQ(end, 8);
  // begin and end still hold 4 and 8 from the call before, so this shows that a miss overwrites
  // them.
  EXPECT_FALSE(Language::Compare("Level", "Next", begin, end));
  EXPECT_EQ(begin, -1);
  EXPECT_EQ(end, -1);

  const std::vector<std::string>* list = nullptr;
  const std::string* english = nullptr;
  // Asserted, not just expected, because both pointers are dereferenced next. "Press " is six
  // units long, which puts the two-character match at 6 to 8.
  ASSERT_TRUE(Language::FindLanguage("Press 设置", false, list, english, begin, end));
  EXPECT_EQ(*english, "Setup");
  // The translations run parallel to LanguageList, one for each language code there, so an index
  // into one is valid in the other.
  ASSERT_EQ(list->size(), Language::LanguageList.size());
  EXPECT_EQ((*list)[0], "设置");
  EXPECT_EQ(begin, 6);
  EXPECT_EQ(end, 8);

  // A whole-text match ignores case but reports no position, so begin is -1 even on success.
  // Callers have to go by the return value, not by begin.
  ASSERT_TRUE(Language::FindLanguage("ABOUT", true, list, english, begin, end));
  EXPECT_EQ(*english, "About");
  EXPECT_EQ(begin, -1);

  // The pointers still refer to the "About" entry here; a miss has to clear them so that a caller
  // cannot go on with an old phrase.
  EXPECT_FALSE(Language::FindLanguage("nothing here", false, list, english, begin, end));
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(english, nullptr);
  EXPECT_EQ(begin, -1);
  EXPECT_EQ(end, -1);
}

TEST(LanguageTest, ContainsHonoursTheModeAndRefusesMissingInput) {
  struct Case {
    const char* str;
    std::optional<std::string_view> sub;
    StringComparison comp;
    bool expected;
  };
  // A missing substring or a mode outside the enum gives false, even though "setup" does occur in
  // the text. An empty substring is different: it is found. Case folding also covers accented
  // letters, not only ASCII.
  const Case cases[] = {
      {"my setup", std::nullopt, StringComparison::InvariantCultureIgnoreCase, false},
      {"my setup", "setup", static_cast<StringComparison>(6), false},
      {"my setup", "setup", static_cast<StringComparison>(-1), false},
      {"my setup", "Setup", StringComparison::Ordinal, false},
      {"my setup", "Setup", StringComparison::InvariantCulture, false},
      {"my setup", "Setup", StringComparison::OrdinalIgnoreCase, true},
      {"my setup", "SETUP", StringComparison::CurrentCultureIgnoreCase, true},
      {"ÀÉÎ", "àéî", StringComparison::InvariantCultureIgnoreCase, true},
      {"ÀÉÎ", "àéî", StringComparison::InvariantCulture, false},
      {"关于我们", "我们", StringComparison::InvariantCultureIgnoreCase, true},
      {"abc", "", StringComparison::Ordinal, true},
      {"ab", "abc", StringComparison::OrdinalIgnoreCase, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StringExtensions::Contains(c.str, c.sub, c.comp), c.expected)
        << c.str << " / " << (c.sub ? std::string(*c.sub) : "null") << " mode "
        << static_cast<int>(c.comp);
}

// The \xFF literal below is split in two because a "b" right after it would be read as one more
// hex digit of the escape.
TEST(LanguageTest, Utf16RoundTripKeepsEveryCharacterWhole) {
  const std::string texts[] = {"", "Restart", "恭喜您过关！", "a\U0001F600b", "ÀÉ\U00010348"};
  for (const std::string& t : texts) {
    const std::u16string u = StringExtensions::ToUtf16(t);
    EXPECT_EQ(StringExtensions::ToUtf8(u), t);
  }
  EXPECT_EQ(StringExtensions::ToUtf16("\U0001F600").size(), 2u);
  // A malformed byte becomes one replacement character, not a broken sequence.
  EXPECT_EQ(StringExtensions::ToUtf8(StringExtensions::ToUtf16("a\xFF"
                                                               "b")),
            "a\uFFFDb");
  // These are the first two bytes of a three-byte character. Each stray byte gets its own
  // replacement character, so two come out.
  EXPECT_EQ(StringExtensions::ToUtf8(StringExtensions::ToUtf16("\xE4\xB8")), "\uFFFD\uFFFD");
}

// Labels with a Language component on them, in one scene.
struct LabelScene {
  // NewScene must be called on this before AddLabel, which creates its nodes in the current scene.
  Harness h;
  // In order of creation, so the index matches the number in the node's name. Entries are not
  // removed when a node is destroyed, so such an index must not be used again.
  std::vector<Node*> labels;

  Text* Label(int i) { return labels[static_cast<size_t>(i)]->GetComponent<Text>(); }

  Node* AddLabel(const std::string& text, bool allMatch = false) {
    Node* n = h.Scene().CreateNode("Label" + std::to_string(labels.size()));
    n->AddComponent<Text>()->SetText(text);
    n->AddComponent<Language>()->AllMatch = allMatch;
    labels.push_back(n);
    return n;
  }
};

TEST(LanguageTest, LabelsTranslateAtCreationAndOnEveryChange) {
  LabelScene s;
  // Stored before the scene starts, since the labels take their first translation from it.
  Store::SetInt("language", kZh);
  s.h.NewScene("Game");
  s.AddLabel("Restart");
  s.AddLabel("Next Level");
  s.AddLabel("Setup", true);
  s.AddLabel("Score");
  s.h.Start();
  EXPECT_EQ(s.Label(0)->GetText(), "重新开始");
  EXPECT_EQ(s.Label(1)->GetText(), "下一关 Level");
  EXPECT_EQ(s.Label(2)->GetText(), "设置");
  EXPECT_EQ(s.Label(3)->GetText(), "Score");
  // "Score" has no translation but its label is listed too: being on the list depends on the
  // component being enabled, not on a match.
  EXPECT_EQ(Language::CallbackList.size(), 4u);

  Language::StaticChangeLanguage(kEn);
  EXPECT_EQ(Store::GetInt("language"), kEn);
  EXPECT_EQ(s.Label(0)->GetText(), "Restart");
  EXPECT_EQ(s.Label(1)->GetText(), "Next Level");
  // Whole-text mode does not know the Chinese text: it stays until a reload.
  EXPECT_EQ(s.Label(2)->GetText(), "设置");
  EXPECT_EQ(s.Label(3)->GetText(), "Score");
}

TEST(LanguageTest, ADisabledLabelCatchesUpWhenEnabledAgain) {
  LabelScene s;
  Store::SetInt("language", kZh);
  s.h.NewScene("Game");
  s.AddLabel("Restart");
  s.AddLabel("About");
  Node* third = s.AddLabel("Next");
  s.h.Start();
  ASSERT_EQ(Language::CallbackList.size(), 3u);

  third->SetActive(false);
  EXPECT_EQ(Language::CallbackList.size(), 2u);
  Language::StaticChangeLanguage(kEn);
  EXPECT_EQ(s.Label(0)->GetText(), "Restart");
  EXPECT_EQ(s.Label(1)->GetText(), "About");
  EXPECT_EQ(s.Label(2)->GetText(), "下一关");

  // No frame is stepped before the check below: enabling the node translates the label at once,
  // using the language stored while it was off.
  third->SetActive(true);
  EXPECT_EQ(s.Label(2)->GetText(), "Next");
  ASSERT_EQ(Language::CallbackList.size(), 3u);
  EXPECT_EQ(Language::CallbackList.back().owner, third->GetComponent<Language>())
      << "re-enabled components go to the end of the list";

  // Disabling only the component (not the node) takes it off the list as well.
  s.labels[0]->GetComponent<Language>()->SetEnabled(false);
  Language::StaticChangeLanguage(kZh);
  EXPECT_EQ(s.Label(0)->GetText(), "Restart");
  EXPECT_EQ(s.Label(1)->GetText(), "关于我们");

  // The list held two labels, as label 0 left it when its component was disabled. Destroying this
  // one leaves only the third, checked after a frame has run.
  s.h.Rt().Destroy(s.labels[1]);
  s.h.Step();
  EXPECT_EQ(Language::CallbackList.size(), 1u);
}

TEST(LanguageTest, ChangeLanguageLogsAndRewritesLabels) {
  LabelScene s;
  Store::SetInt("language", kZh);
  s.h.NewScene("Game");
  Node* n = s.AddLabel("Challenge fail!");
  s.h.Start();
  EXPECT_EQ(s.Label(0)->GetText(), "您失败了！");
  n->GetComponent<Language>()->ChangeLanguage(kEn);
  // 10 is the numeric code behind kEn.
  EXPECT_TRUE(Log::Contains("change language 10"));
  EXPECT_EQ(s.Label(0)->GetText(), "Challenge fail!");
}

}  // namespace
